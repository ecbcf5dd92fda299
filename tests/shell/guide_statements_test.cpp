// The user guide's page of each analysis says what the program shows: the
// dialog's title it quotes is the one the dialog shows once the analysis is
// chosen, each name it sets in bold outside its lists of results (what to
// enter, what to set first, the buttons) is a text of that dialog (a button,
// a label, a grid's header or a choice), and each default it states ("(1000
// by default)") is the value the dialog's field holds on entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analyses_in_process.h"
#include "platform/dialogs.h"

namespace tervalix {
namespace {

using namespace testing_shell;
namespace fs = std::filesystem;

// What the page says of the dialog: all it says under the headings that tell
// what to enter and what to set first, and its paragraphs elsewhere (buttons
// such as Store Results), but not its lists of what the results mean, which
// name the listing's texts.
std::string dialog_statements(const std::string& page) {
  std::string statements;
  bool entry = false;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("## ")) entry = line == "## What to enter" || line.starts_with("## Before");
    else if (entry || !(line.starts_with("- ") || line.starts_with("  "))) statements += line + "\n";
  }
  return statements;
}

// Runs of white space as one blank: a bold name may run over a line's end,
// a label may stand apart from its field by blanks.
std::string folded(const std::string& text) { return std::regex_replace(text, std::regex(R"(\s+)"), " "); }

// A bold name is shown by the dialog: a text of it holds the name as whole
// words ("A Series" in the label "A Series ="), with "..." standing for any
// words ("Use ... Results").
bool shown(const std::string& name, const std::vector<std::string>& texts) {
  std::string pattern;
  for (const char c : folded(name)) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  pattern = std::regex_replace(pattern, std::regex(R"(\\\.\\\.\\\.)"), ".*");
  const std::regex words("(^|.*[^A-Za-z0-9])" + pattern + "([^A-Za-z0-9].*|$)");
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return std::regex_match(folded(t), words); });
}

// The value the field or grid cell labelled so holds, read as a number; NaN
// when no argument of the analysis's commands has that label there.
double field_value(const analysis_entry& analysis, const std::string& label) {
  for (const command_declaration& command : analysis.commands)
    for (const argument_declaration& argument : command.arguments)
      if (argument.range.label == label) {
        const dialog_place& at = argument.place;
        if (at.kind == dialog_place_kind::kField) return std::stod(get_field_text(at.id));
        if (at.kind == dialog_place_kind::kGridCell) return std::stod(get_grid_cell_text(at.id, at.column, at.row));
      }
  return std::nan("");
}

TEST(GuideStatements, EachAnalysisPageSaysWhatItsDialogShows) {
  const std::regex title(R"(dialog "([^"]*)\")");
  const std::regex bold(R"(\*\*([^*]+)\*\*)");
  const std::regex by_default(R"(\*\*([^*]+)\*\*[^*]*?\(([-0-9.]+) by default\))");
  for (const analysis_entry& analysis : ANALYSIS_TABLE()) {
    SCOPED_TRACE(analysis.key);
    const std::string page = read_text(fs::path(TERVALIX_SOURCE_DIR) / "docs" / "guide" / analysis.guide_page);
    analyses_in_process program;
    for (const char* name : {"razevir_pulses.dat", "razevir_response.dat"})
      fs::copy_file(fs::path(TERVALIX_SOURCE_DIR) / "examples" / name, program.data(name));
    write_text(program.data("open.bat"), "READ_NATIVE razevir_response.dat\nREAD_NATIVE razevir_pulses.dat\n"
                                         "Algorithm " + std::string(analysis.key) + "\nEXIT\n");
    program.run_command_file("open.bat");

    std::smatch quoted;
    ASSERT_TRUE(std::regex_search(page, quoted, title));
    EXPECT_EQ(quoted[1].str(), dialog_title());
    const std::vector<std::string> texts = dialog_texts();
    const std::string statements = dialog_statements(page);
    for (auto name = std::sregex_iterator(statements.begin(), statements.end(), bold); name != std::sregex_iterator(); ++name)
      EXPECT_TRUE(shown((*name)[1].str(), texts)) << "**" << (*name)[1].str() << "** is not in the dialog";
    for (auto stated = std::sregex_iterator(page.begin(), page.end(), by_default); stated != std::sregex_iterator();
         ++stated)
      EXPECT_EQ(field_value(analysis, (*stated)[1].str()), std::stod((*stated)[2].str())) << (*stated)[0].str();
  }
}

}  // namespace
}  // namespace tervalix
