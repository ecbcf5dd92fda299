// #define processing and the page size taken when a graph is loaded.
#include "graphics_fixture.h"

namespace tervalix::testing_graphics {
namespace {

// Loads small graphs and checks what loading leaves behind, without drawing them. The substitution
// tests go through processed(), which reads the second work file back after the #define names have
// been replaced; the page tests read the size and orientation stored in graph_page(). Both depend
// on order: definitions are applied before the page numbers are read, and the first ALLOCATE
// decides.
class DefinesTest : public GraphicsTest {
 protected:
  std::vector<std::string> processed(const std::string& graph) {
    load_graph(graph);
    return read_lines(graph_work_file_2());
  }
};

TEST_F(DefinesTest, WholeWordNamesAreReplacedByTheirValues) {
  struct substitution_case {
    std::string definitions, line, expected;
  };
  // Each expected line ends in one added blank. Replaced text is not searched again, so A giving
  // "A B" does not grow. Matching ignores case, and of a and A the earlier definition is used. A
  // semicolon cuts the value even inside quotes. After N5, the separate N in the same line stays
  // too.
  const substitution_case cases[] = {
      {"#define XR 0.0 10.0\n", "XR 2 2", "0.0 10.0 2 2 "},
      {"#define N 5\n", "N5 N", "N5 N "},
      {"#define N 5\n", "X N,N", "X N,N "},
      {"#define N 5\n", "X N N", "X 5 5 "},
      {"#define A A B\n", "P A", "P A B "},
      {"#define a 1\n#define A 2\n", "P A", "P 1 "},
      {"#define T 1 ; a comment\n", "T", "1 "},
      {"#defines S \"Conc ; ng/ml\" \n", "S", "Conc "},
      {"#DEFINES LABEL \"Time (min)\" trailing\n", "STRING LABEL", "STRING Time (min) "},
      {"#define N 5\n#define N 7\n", "N", "7 "},
      {"#define\n#define   \n", "x", "x "},
  };
  for (const substitution_case& c : cases) {
    SCOPED_TRACE(c.definitions + c.line);
    EXPECT_EQ(processed(c.definitions + c.line + "\nclose\n"),
              (std::vector<std::string>{c.expected, "close "}));
  }
}

TEST_F(DefinesTest, AFiftyFirstDefinitionFailsButRedefinitionsDoNot) {
  std::string redefinitions;
  for (int i = 0; i < 60; ++i) redefinitions += "#define SAME " + std::to_string(i) + "\n";
  EXPECT_EQ(processed(redefinitions + "SAME\n"), (std::vector<std::string>{"59 "}));
  EXPECT_EQ(DEFINES_SEEN_FLAG(), 1);

  std::string fifty;
  for (int i = 1; i <= 50; ++i) fifty += "#define N" + std::to_string(i) + " " + std::to_string(i) + "\n";
  EXPECT_EQ(processed(fifty + "N50\n"), (std::vector<std::string>{"50 "}));

  queue_box_answer(kAnswerYes);
  // N1 is already among the fifty, so a full table refuses even a repeated name; the sixty repeats
  // above pass because they never fill it.
  load_graph(fifty + "#define N1 again\nN1\n");
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"ERROR In LOAD_DATA2", "Too Many #DEFINES"}));
  EXPECT_EQ(GRF_LOADED(), 0);
  EXPECT_EQ(MORE_GRAPHS_FLAG(), 0);
  EXPECT_EQ(DEFINES_SEEN_FLAG(), 0);
  EXPECT_EQ(define_count(), 0);
}

TEST_F(DefinesTest, PageSizeComesFromTheFirstAllocateLine) {
  struct page_case {
    std::string graph;
    float width, height;
    bool landscape;
  };
  // Zero, negative, unreadable or missing numbers drop both sizes to 12.3 by 11, so "0 11" does
  // not keep its 11. An ALLOCATE in an unchecked block still counts.
  const page_case cases[] = {
      {"BOX\n", 12.3f, 11.0f, false},
      {"ALLOCATE FRAME\n8 6\nALLOCATE LANDSCAPE\n20 20\n", 8.0f, 6.0f, false},
      {"allocate landscape\n8\n\n 6\n", 8.0f, 6.0f, true},
      {"#IFCHECKED \"never\"\nALLOCATE\n9, 7\n#endif\n", 9.0f, 7.0f, false},
      {"#define PAGE 5 4\nALLOCATE\nPAGE\n", 5.0f, 4.0f, false},
      {"ALLOCATE\n0 11\n", 12.3f, 11.0f, false},
      {"ALLOCATE\n-3 -2\n", 12.3f, 11.0f, false},
      {"ALLOCATE\nwide high\n", 12.3f, 11.0f, false},
      {"ALLOCATE\n8\n", 12.3f, 11.0f, false},
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(c.graph);
    load_graph(c.graph + "close\n");
    EXPECT_FLOAT_EQ(graph_page().page_width, c.width);
    EXPECT_FLOAT_EQ(graph_page().page_height, c.height);
    EXPECT_EQ(graph_page().landscape, c.landscape);
  }
}

TEST_F(DefinesTest, APrologueAllocateDecidesThePage) {
  write_text(SYSTEM_FOLDER() + "grf_view.ini", "ALLOCATE\n10 10\nCLOSE\n");
  load_graph("ALLOCATE\n4 3\nclose\n");
  EXPECT_FLOAT_EQ(graph_page().page_width, 10.0f);
}

}  // namespace
}  // namespace tervalix::testing_graphics
