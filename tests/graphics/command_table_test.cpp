// The command table and the text-line helper of graph writers: no keyword
// captures another, and data-derived text never acts as a command.
#include "graphics/graph_text.h"
#include "graphics/grf_commands.h"
#include "graphics_fixture.h"

namespace tervalix::testing_graphics {
namespace {

// Compares every keyword of the command table with those of the other commands, then feeds
// graph_text_line() with data-like text and draws a graph holding its output. The first half
// guards how a line finds its command, the second that text copied from data cannot be found as
// one.
TEST(CommandTable, NoKeywordCapturesAnotherCommand) {
  const std::vector<graph_command>& table = graph_command_table();
  for (std::size_t a = 0; a < table.size(); ++a) {
    for (std::size_t b = 0; b < table.size(); ++b) {
      // Both orders of a pair are visited, so a prefix is caught whichever command holds it; only
      // keywords of the same command may begin alike.
      if (a == b) continue;
      for (std::string_view line : table[b].keywords)
        for (std::string_view keyword : table[a].keywords)
          EXPECT_FALSE(line_begins_with(line, keyword)) << keyword << " captures " << line;
    }
  }
}

// Inside an inactive block the interpreter looks only at lines that begin
// with '#': every block line must.
TEST(CommandTable, EveryBlockLineBeginsWithAHash) {
  for (const graph_command& command : graph_command_table()) {
    if (command.stage != command_stage::kBlockLines) continue;
    // An empty keyword list would let the loop below pass without checking anything.
    EXPECT_FALSE(command.keywords.empty());
    for (std::string_view keyword : command.keywords) EXPECT_TRUE(keyword.starts_with('#')) << keyword;
  }
}

TEST(GraphTextLine, TextThatBeginsLikeACommandMovesOffColumnOne) {
  const struct {
    std::string text, line;
  } cases[] = {
      {"close to baseline", " close to baseline"},
      {"CLOSED", " CLOSED"},
      {"#IFCHECKED \"x\"", " #IFCHECKED \"x\""},
      {"#define N 5", " #define N 5"},
      {"Window 3", " Window 3"},
      {"axis", " axis"},
      {"Subject 12", "Subject 12"},
      {" indented", " indented"},
      {"a\tb\r\nc", "a b  c"},
      {"", ""},
      {std::string(100, 'x'), std::string(80, 'x')},
      {"close" + std::string(100, 'x'), " close" + std::string(74, 'x')},
  };
  // The blank put in front counts towards the 80 characters: " close" takes 6, leaving 74 of the
  // x's. Tab, CR and LF each become one blank, hence two between b and c.
  for (const auto& c : cases) EXPECT_EQ(graph_text_line(c.text), c.line) << c.text;
}

class GraphTextTest : public GraphicsTest {};

TEST_F(GraphTextTest, HelperLinesNeitherEndTheGraphNorRunCommands) {
  std::string graph = "ALLOCATE\n12.3 11\n";
  for (const char* text : {"close", "#IF.NOT.CHECKED \"x\"", "PEN_SIZE", "WINDOW", "#define WINDOW x"})
    graph += graph_text_line(text) + "\n";
  draw_graph(graph + "WINDOW\n1 2 1 2\nclose\n");
  // A "close" that took effect would leave no window, and a working #define would rename the real
  // WINDOW line.
  EXPECT_EQ(graph_page().window_count, 1);
  EXPECT_EQ(graph_drawing().if_depth, 0);
  EXPECT_FLOAT_EQ(graph_drawing().pen_size, 0.03f);
}

}  // namespace
}  // namespace tervalix::testing_graphics
