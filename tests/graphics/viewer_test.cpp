// The viewer: graphs of a file, the prologue, stepping with Next and
// Previous, failed loads, saving the graph as loaded, and the graph area's
// image of each graph.
#include <sys/stat.h>

#include "graphics/grf_interpreter.h"
#include "graphics/grf_lines.h"
#include "graphics_fixture.h"
#include "platform/graph_canvas.h"

namespace tervalix::testing_graphics {
namespace {

class ViewerTest : public GraphicsTest {
 protected:
  std::vector<std::string> work_file_1() const { return read_lines(graph_work_file_1()); }
  void write_prologue(const std::string& text) { write_text(SYSTEM_FOLDER() + "grf_view.ini", text); }
};

TEST_F(ViewerTest, ThreeGraphsStepWithNextAndPrevious) {
  load_graph("one\nclose\ntwo\nCLOSE\nthree\nClose\n");
  EXPECT_EQ(GRF_LOADED(), 1);
  EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 1);
  EXPECT_TRUE(NEXT_GRAPH_AVAILABLE());
  EXPECT_FALSE(PREVIOUS_GRAPH_AVAILABLE());
  EXPECT_EQ(work_file_1(), (std::vector<std::string>{"one ", "close "}));

  NEXT_GRAPH_SHOW();
  EXPECT_EQ(work_file_1(), (std::vector<std::string>{"two ", "CLOSE "}));
  NEXT_GRAPH_SHOW();
  EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 3);
  EXPECT_EQ(MORE_GRAPHS_FLAG(), 0);
  EXPECT_EQ(work_file_1(), (std::vector<std::string>{"three ", "Close "}));

  PREVIOUS_GRAPH_SHOW();
  EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 2);
  EXPECT_EQ(MORE_GRAPHS_FLAG(), 1);
  EXPECT_EQ(work_file_1(), (std::vector<std::string>{"two ", "CLOSE "}));
  EXPECT_EQ(read_lines(graph_work_file_2()), work_file_1());
}

TEST_F(ViewerTest, CloseLinesOnlyAtColumnOneAndAnEmptyLineAfterTheLastIsAGraph) {
  load_graph("a\n close here\nclosed\n\n");
  EXPECT_EQ(work_file_1(), (std::vector<std::string>{"a ", " close here ", "closed "}));
  EXPECT_EQ(MORE_GRAPHS_FLAG(), 1);
  NEXT_GRAPH_SHOW();
  EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 2);
  EXPECT_EQ(work_file_1(), (std::vector<std::string>{" "}));
  EXPECT_EQ(MORE_GRAPHS_FLAG(), 0);

  load_graph("no close line\nat all\n");
  EXPECT_EQ(work_file_1().size(), 2u);
  EXPECT_EQ(MORE_GRAPHS_FLAG(), 0);
}

TEST_F(ViewerTest, PrologueStopsAtCloseAndLinesAreCutAfterTabsBecomeBlanks) {
  write_prologue("ALLOCATE\n12 10\r\nCLOSE\nnever copied\n");
  const std::string long_line(100, 'x');
  load_graph("A\tB\r\n" + long_line + "\nclose\n");
  EXPECT_EQ(work_file_1(),
            (std::vector<std::string>{"ALLOCATE ", "12 10 ", "A B ", std::string(80, 'x') + " ", "close "}));
}

// A graph gathered in pieces of whole lines as it is written loads as the
// same text read from its file: one piece, or a piece for each line.
TEST_F(ViewerTest, AGraphGatheredInPiecesLoadsAsItsFileDoes) {
  write_prologue("ALLOCATE\n12 10\nCLOSE\n");
  const std::string texts[] = {"A\tB  \r\n" + std::string(100, 'x') + "\nclose\nmore\nclose\n", "a\nb\nclose\n",
                               "no close line\n", "close\n\n"};
  for (const std::string& text : texts) {
    load_graph(text);
    const std::vector<std::string> from_file = work_file_1();
    const int more = MORE_GRAPHS_FLAG();
    for (const bool line_by_line : {false, true}) {
      graph_loading loading;
      for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = line_by_line ? text.find('\n', start) + 1 : text.size();
        loading.take(std::string_view(text).substr(start, end - start));
        start = end;
      }
      show_loaded_graph(file("graph.grf"), loading);
      EXPECT_EQ(work_file_1(), from_file) << text;
      EXPECT_EQ(MORE_GRAPHS_FLAG(), more) << text;
      EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 1) << text;
    }
  }
}

TEST_F(ViewerTest, EmptyFileAndNextWithNothingFollowingSayNoDataInFile) {
  queue_box_answer(kAnswerYes);
  write_text(file("empty.grf"), "");
  std::string name = file("empty.grf");
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
  EXPECT_EQ(GRF_LOADED(), 0);
  EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 1);
  EXPECT_FALSE(PREVIOUS_GRAPH_AVAILABLE());
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"ERROR In LOAD_DATA2", "No Data In File"}));

  // Next past the last graph says so and leaves the graph on show with its
  // number.
  clear_question_record();
  queue_box_answer(kAnswerYes);
  load_graph("only\nclose\n");
  NEXT_GRAPH_SHOW();
  EXPECT_EQ(asked_questions(), (std::vector<std::string>{"ERROR In LOAD_DATA2", "No Data In File"}));
  EXPECT_EQ(GRF_LOADED(), 1);
  EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 1);
  EXPECT_EQ(work_file_1(), (std::vector<std::string>{"only ", "close "}));
}

TEST_F(ViewerTest, AFileThatCantBeOpenedOrACancelledDialogKeepsTheGraphOnShow) {
  load_graph("one\nclose\ntwo\nclose\n");
  NEXT_GRAPH_SHOW();
  const std::string shown = current_grf_name();

  // A device or FIFO is refused before it is opened: it could hold an endless
  // line or never open.
  const std::string fifo = file("pipe.grf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int failed = 0;
  for (const std::string& refused : {file("missing.grf"), std::string("/dev/zero"), fifo, file("")}) {
    std::string name = refused;
    SHOW_GRF_FILE(name, failed);
    EXPECT_EQ(failed, 1) << refused;
    EXPECT_EQ(name, refused);
  }

  queue_file_answer("");
  std::string blank = " ";
  SHOW_GRF_FILE(blank, failed);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(blank, " ");

  EXPECT_EQ(GRF_LOADED(), 1);
  EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 2);
  EXPECT_EQ(current_grf_name(), shown);

  queue_file_answer(file("graph.grf"));
  SHOW_GRF_FILE(blank, failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(blank, file("graph.grf"));
  EXPECT_EQ(CURRENT_GRAPH_NUMBER(), 1);
}

TEST_F(ViewerTest, SaveWritesTheGraphAsLoadedWithItsDefinesAndOptionStates) {
  EXPECT_FALSE(SAVE_GRF(file("nothing.grf")));
  load_graph("#define W 5   \n#CHECKED \"Fit\"\nW\nclose\n");
  draw();
  int changed = 0;
  APPLY_GRAPH_OPTIONS(kFirstOptionItem, changed);
  ASSERT_EQ(changed, 1);
  ASSERT_TRUE(SAVE_GRF(file("saved.grf")));
  EXPECT_EQ(read_lines(file("saved.grf")),
            (std::vector<std::string>{"#define W 5 ", "#.NOT.CHECKED \"Fit\" ", "W ", "close "}));
}

// A graph is drawn from work file 2 as last written; when that write fails,
// the graph on show is not drawn from an earlier graph's text.
TEST_F(ViewerTest, AGraphIsDrawnFromWorkFile2AsWrittenAndNeverFromAnEarlierGraph) {
  const std::string graph = "ALLOCATE\n 10 8\nWINDOW BOX\n 2 9 2 7\nclose\n";
  load_graph(graph);
  const display_list drawn = draw();

  // A folder in the way of work file 2: the next graph can't be written.
  std::filesystem::remove(graph_work_file_2());
  std::filesystem::create_directory(graph_work_file_2());
  load_graph("razevir\nclose\n");
  RecordingCanvas blank(1000, 800);
  line_source nothing;
  nothing.read_text("");
  DO_PLOT(blank, nothing);
  EXPECT_EQ(draw(), blank.calls());
  EXPECT_NE(drawn, blank.calls());
  std::filesystem::remove(graph_work_file_2());
  load_graph(graph);
  EXPECT_EQ(draw(), drawn);
}

// Every pixel of the graph area's image, and how many are not white.
std::vector<std::uint32_t> shown_pixels(int& inked) {
  int width = 0, height = 0;
  graph_area_size(width, height);
  std::vector<std::uint32_t> pixels;
  inked = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(shown_graph_pixel(x, y));
      inked += pixels.back() != 0xFFFFFF;
    }
  }
  return pixels;
}

// A graph new to work file 2 (loaded, or its options changed) is painted at
// once, its digest taken in the same pass: the image is the one that the
// digest pass and a painting after it give, and the graph drawn next is
// painted anew.
TEST_F(ViewerTest, TheGraphAreaShowsEachNewGraphAsItsWorkFileDraws) {
  const std::string graphs[] = {
      "ALLOCATE\n 10 8\nWINDOW BOX\n 2 9 2 7\nAXIS X\n0 100 5 4\nclose\n",
      "#define LEFT 3\n#CHECKED \"Frame\"\nALLOCATE\n 10 8\n#IFCHECKED \"Frame\"\nWINDOW BOX\n LEFT 8 3 6\n#endif\n"
      "WINDOW\n LEFT 8 3 6\nCURVE\n3 1\n0 0\n0.5 1\n1 0.5\nclose\n"};
  std::vector<std::uint32_t> shown_before;
  for (const std::string& graph : graphs) {
    load_graph(graph);
    REDRAW_GRAPH();
    int inked = 0;
    const std::vector<std::uint32_t> at_once = shown_pixels(inked);
    EXPECT_GT(inked, 100);
    EXPECT_NE(at_once, shown_before);
    forget_shown_graph();
    REDRAW_GRAPH();
    EXPECT_EQ(shown_pixels(inked), at_once);
    shown_before = at_once;
  }
  // The frame's option taken off, as the shell takes it: a new graph in work file 2.
  int changed = 0;
  APPLY_GRAPH_OPTIONS(kFirstOptionItem, changed);
  ASSERT_EQ(changed, 1);
  int loaded = GRF_LOADED(), more = MORE_GRAPHS_FLAG(), defines = DEFINES_SEEN_FLAG();
  graphics_process_defines(loaded, more, defines);
  REDRAW_GRAPH();
  int inked = 0;
  const std::vector<std::uint32_t> without_frame = shown_pixels(inked);
  EXPECT_NE(without_frame, shown_before);
  forget_shown_graph();
  REDRAW_GRAPH();
  EXPECT_EQ(shown_pixels(inked), without_frame);
}

// A file is read in pieces as its lines are taken: its lines, their cuts and
// the end are those of the same text held whole, wherever a piece ends.
TEST_F(ViewerTest, AFileReadInPiecesGivesTheLinesOfItsWholeText) {
  std::string many_lines;
  for (int i = 0; many_lines.size() < 300 * 1024; ++i) many_lines += std::string(static_cast<std::size_t>(i % 97), 'r') + "\n";
  const std::string texts[] = {
      "",
      "one line without its end",
      many_lines,
      many_lines + std::string(200 * 1024, 'z') + "\nafter the long line\r\n",
      std::string(70 * 1024, 'y') + "\n" + std::string(1024, 'x') + "\r\n" + std::string(1024, 'w') + "\r",
      many_lines + std::string(90 * 1024, 'v'),
  };
  for (const std::string& text : texts) {
    write_text(file("lines.txt"), text);
    for (const std::size_t length : {std::size_t{80}, kWorkLineLength, kBufferLineLength}) {
      line_source whole, pieces;
      whole.max_length = pieces.max_length = length;
      whole.read_text(text);
      ASSERT_TRUE(pieces.open(file("lines.txt")));
      EXPECT_EQ(pieces.remaining_length(), text.size());
      std::string_view expected, line;
      int count = 0;
      bool more = true;
      while (more) {
        more = whole.next(expected);
        ASSERT_EQ(pieces.next(line), more) << count << " " << text.size();
        ASSERT_EQ(line, expected) << count;
        ASSERT_EQ(pieces.good(), whole.good()) << count;
        ++count;
      }
    }
  }
}

TEST_F(ViewerTest, WorkFilesAreListedInTheKillFile) {
  const std::vector<std::string> killed = read_lines(session_files().kill_file);
  EXPECT_NE(std::find(killed.begin(), killed.end(), graph_work_file_1()), killed.end());
  EXPECT_NE(std::find(killed.begin(), killed.end(), graph_work_file_2()), killed.end());
  EXPECT_NE(graph_work_file_1(), graph_work_file_2());
}

// Links planted under the names of the work files and of a trace file (the
// names are fixed when the seed is) are replaced, never written through.
TEST_F(ViewerTest, ScratchFilesReplaceALinkAndLeaveItsTargetAlone) {
  const std::vector<std::string> names = {graph_work_file_1(), graph_work_file_2(), TEMP_FOLDER() + "trace.txt"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    write_text(file("victim" + std::to_string(i)), "kept\n");
    std::filesystem::remove(names[i]);
    std::filesystem::create_symlink(file("victim" + std::to_string(i)), names[i]);
  }
  load_graph("#define W 5\nDEBUG trace.txt\nW\nclose\n");
  draw();
  close_trace_file();

  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(read_text(file("victim" + std::to_string(i))), "kept\n") << names[i];
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(names[i]))) << names[i];
  }
  EXPECT_EQ(work_file_1(), (std::vector<std::string>{"#define W 5 ", "DEBUG trace.txt ", "W ", "close "}));
  EXPECT_FALSE(read_lines(TEMP_FOLDER() + "trace.txt").empty());
}

}  // namespace
}  // namespace tervalix::testing_graphics
