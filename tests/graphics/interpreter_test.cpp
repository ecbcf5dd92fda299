// The interpreter's frame: page mapping, the gates, conditional blocks,
// windows and the drawing-state commands, observed on the recording canvas
// and in the drawing state a drawing leaves.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "graphics/drawing_state.h"
#include "graphics/page.h"
#include "graphics_fixture.h"
#include "platform/files.h"

namespace tervalix::testing_graphics {
namespace {

// Runs short graph texts through the interpreter and checks what they leave behind: the page
// mapping and window table in graph_page(), colour, pen and font in graph_drawing(), and the calls
// on the canvas. draw_graph writes, loads and draws a text, while draw alone repeats the loaded
// graph at another size. The state outlives a drawing, so it is read afterwards and before the
// next one. In the block tests a WINDOW serves as a probe, since it enters the table only if its
// branch was taken. The trace tests depend on counts kept per session, which start_later_session
// begins afresh.
class InterpreterTest : public GraphicsTest {
 protected:
  // Gives the left edges in the order recorded, as the graph wrote them and not as clamped to the
  // page.
  static std::vector<float> window_x1s() {
    std::vector<float> x1;
    for (int i = 0; i < graph_page().window_count; ++i) x1.push_back(graph_page().window_table[i].x1);
    return x1;
  }
  static int count_of(const display_list& list, draw_call::Kind kind) {
    int n = 0;
    for (const draw_call& call : list) n += call.kind == kind;
    return n;
  }
};

TEST_F(InterpreterTest, ThePageKeepsItsProportionsOnTheDrawable) {
  draw_graph("close\n", 1000, 800);
  // The page is 12.3 by 11, so the scales are 1000 / 12.3 = 81.30 and 800 / 11 = 72.73, and the
  // smaller becomes pixel_inch. The page is then 894.5 pixels wide, and the spare 105.5 of 1000
  // all go to its left, which gives the offset 0.1055 and a right edge at 1.0.
  EXPECT_NEAR(graph_page().x_sf, 81.30, 0.01);
  EXPECT_NEAR(graph_page().y_sf, 72.73, 0.01);
  EXPECT_NEAR(graph_page().pixel_inch, 72.73, 0.01);
  EXPECT_FLOAT_EQ(graph_page().y_offset, 0.0f);
  EXPECT_NEAR(graph_page().x_offset, 0.1055, 1e-4);
  EXPECT_NEAR(page_to_kit_x(graph_page().page_width), 1.0, 1e-6);

  draw(600, 1000);
  // Here the width is the tighter side: 600 / 12.3 = 48.78 against 1000 / 11 = 90.9. The spare
  // height lies below the page, whose top stays at 1.0.
  EXPECT_NEAR(graph_page().pixel_inch, 48.78, 0.01);
  EXPECT_FLOAT_EQ(graph_page().x_offset, 0.0f);
  EXPECT_NEAR(page_to_kit_y(graph_page().page_height), 1.0, 1e-6);

  const display_list nothing = draw(0, 0);
  EXPECT_EQ(nothing.size(), 2u);  // an empty page
}

TEST_F(InterpreterTest, WithoutAllocateOnlyStateChangesAreMade) {
  const display_list list =
      draw_graph("COLOR RED\nAXIS X\n0 1 0 0\nWINDOW BOX\n1 2 1 2\nPEN_SIZE\n0.1\nclose\n");
  EXPECT_TRUE(lines_of(list).empty());
  // WINDOW BOX neither draws nor enters the table, while COLOR and PEN_SIZE around it do take
  // effect.
  EXPECT_EQ(graph_page().window_count, 0);
  EXPECT_TRUE(graph_axes().no_x_axis);
  EXPECT_EQ(graph_drawing().colour, 31);
  EXPECT_FLOAT_EQ(graph_drawing().pen_size, 0.1f);
}

TEST_F(InterpreterTest, NestedBlocksFollowTheOptionsDeclaredBeforeThem) {
  draw_graph(
      "ALLOCATE\n12.3 11\n#IFCHECKED \"A\"\nWINDOW\n9 10 1 2\n#endif\n"
      "#CHECKED \"A\"\n#.NOT.CHECKED \"B\"\n"
      "#IFCHECKED \"B\"\nWINDOW\n1 2 1 2\n#IFCHECKED \"A\"\nWINDOW\n2 3 1 2\n#endif\n"
      "#else\nWINDOW\n3 4 1 2\n#else\nWINDOW\n4 5 1 2\n#endif\n#endif\n#else\n"
      "#IF.NOT.CHECKED \"never\"\nWINDOW\n5 6 1 2\n#endif\n"
      "#IFCHECKED \"never\"\nWINDOW\n6 7 1 2\n#CHECKED \"C\"\n#endif\n"
      "#IFCHECKED \"A\"\nWINDOW\n7 8 1 2\n#endif\nclose\n");
  // Window 9 is skipped because A is not yet declared. B is off, so 1 is skipped together with the
  // nested block of 2, although A is on; the first #else admits 3 and the second shuts out 4. The
  // stray #endif and #else that follow change nothing. An undeclared label counts as not checked,
  // which admits 5 and skips 6, and A admits 7.
  EXPECT_EQ(window_x1s(), (std::vector<float>{3, 5, 7}));
  ASSERT_EQ(graph_options().size(), 2u);
  // C is declared inside a skipped block, so it never becomes an option.
  EXPECT_EQ(graph_options()[1].label, "B");
}

TEST_F(InterpreterTest, OptionDeclarationsAndTestsCompareLabelsExactly) {
  std::string graph =
      "ALLOCATE\n12.3 11\n#CHECKED \"  Case\" \n#IFCHECKED \"case\"\nWINDOW\n1 2 1 2\n#endif\n";
  graph += "#IFCHECKED \"Case\"\nWINDOW\n2 3 1 2\n#endif\n#CHECKED \"no end quote\n";
  graph +=
      "#.NOT.CHECKED \"" + std::string(45, 'L') + "\"\n#IF.NOT.CHECKED \"" + std::string(40, 'L') + "\"\n";
  graph += "WINDOW\n3 4 1 2\n#endif\nclose\n";
  draw_graph(graph);
  // Blanks before Case are dropped but its capital counts, so window 1 is skipped and 2 is taken.
  // The label of 45 letters is cut to 40 and so matches the test for 40, which admits 3.
  EXPECT_EQ(window_x1s(), (std::vector<float>{2, 3}));
  // The label without a closing quote declares nothing.
  EXPECT_EQ(graph_options().size(), 2u);
}

TEST_F(InterpreterTest, WindowsAreClampedToThePageAndRecordedUpToTwentyFive) {
  draw_graph("ALLOCATE\n12.3 11\nWINDOW x_marker y_marker\n0 20 -1 20\nclose\n");
  // The limits are 5 % and 98 % of the page: 0.05 * 12.3 = 0.615 and 0.98 * 12.3 = 12.054, and
  // likewise 0.55 and 10.78 of the height 11.
  EXPECT_NEAR(graph_page().window_x1, 0.615, 1e-5);
  EXPECT_NEAR(graph_page().window_x2, 12.054, 1e-5);
  EXPECT_NEAR(graph_page().window_y1, 0.55, 1e-5);
  EXPECT_NEAR(graph_page().window_y2, 10.78, 1e-5);
  const window_entry& entry = graph_page().window_table[0];
  // The table keeps the edges as written, not the clamped ones.
  EXPECT_EQ(entry.x1, 0.0f);
  EXPECT_EQ(entry.y2, 20.0f);
  EXPECT_EQ(entry.x_marker, 1);
  EXPECT_EQ(entry.y_marker, 1);

  std::string graph = "ALLOCATE\n12.3 11\n";
  for (int i = 1; i <= 30; ++i)
    graph += "WINDOW\n1 5 1 5\nAXIS X\n0 " + std::to_string(i) + " 5 0\nAXIS Y\n0 1 5 0\n";
  draw_graph(graph + "close\n");
  EXPECT_EQ(graph_page().window_count, 25);
  EXPECT_EQ(graph_page().window_table[24].x_marker, 0);
  // The windows are 4 units wide and the last axis runs to 30. Once the table is full, later axes
  // still write their scale into its last entry, which is why this is 4 / 30 and not 4 / 25.
  EXPECT_FLOAT_EQ(graph_page().window_table[24].x_scale, 4.0f / 30.0f);
}

TEST_F(InterpreterTest, FrameAndBoxDrawTheirRectangles) {
  const display_list list = draw_graph("ALLOCATE FRAME\n10 8\nWINDOW BOX\n2 9 1 7\nclose\n");
  const std::vector<page_line> lines = lines_of(list);
  // Four sides of the frame come first, then four of the box, so index 4 is the first box side.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_NEAR(lines[1].x2, 10.0, 1e-4);
  EXPECT_NEAR(lines[1].y2, 8.0, 1e-4);
  EXPECT_NEAR(lines[4].x1, 2.0, 1e-4);
  EXPECT_NEAR(lines[5].y2, 7.0, 1e-4);
  // The pen width of the defaults, ALLOCATE and every side, recorded once.
  EXPECT_EQ(count_of(list, draw_call::kLineWidth), 1);
}

TEST_F(InterpreterTest, ColourCommands) {
  struct colour_case {
    const char* line;
    int model, colour;
  };
  // Names match in any case but need a blank before them. A missing name or a number outside the
  // palette gives 223, black, whereas COLOR24 without a number gives 0.
  const colour_case cases[] = {
      {"COLOR Green", 8, 95}, {"COLOUR", 8, 223},        {"COLOR RED WHITE", 8, 0},
      {"COLORRED", 8, 223},   {"COLOR8 31", 8, 31},      {"COLOR8", 8, 223},
      {"COLOR8 300", 8, 223}, {"COLOUR24 255", 24, 255}, {"COLOR24", 24, 0},
  };
  for (const colour_case& c : cases) {
    SCOPED_TRACE(c.line);
    const display_list list = draw_graph(std::string(c.line) + "\nclose\n");
    EXPECT_EQ(graph_drawing().colour_model, c.model);
    EXPECT_EQ(graph_drawing().colour, c.colour);
    // The last colour set is recorded just before the call that ends the list.
    EXPECT_EQ(list[list.size() - 2].colour, c.model == 24 ? colour24_rgb(c.colour) : palette_rgb(c.colour));
  }
  EXPECT_EQ(palette_rgb(0), 0xFFFFFFu);
  EXPECT_EQ(palette_rgb(223), 0x000000u);
  EXPECT_EQ(palette_rgb(31), 0xFF0000u);
  EXPECT_EQ(palette_rgb(159), 0x0000FFu);
  // A 24-bit colour holds red in its low byte, so the 255 of the COLOUR24 case above is pure red.
  EXPECT_EQ(colour24_rgb(0x0000FF), 0xFF0000u);
}

TEST_F(InterpreterTest, FontSizeAndPenCommands) {
  draw_graph("CHAR_SIZE\n0.8\nSYMB_SIZE\n0.1\nFONT BOLD ITALIC TIMESROMAN\nclose\n");
  // A single number sets both width and height; a second one sets the height apart.
  EXPECT_FLOAT_EQ(graph_drawing().char_width, 0.8f);
  EXPECT_FLOAT_EQ(graph_drawing().char_height, 0.8f);
  EXPECT_FLOAT_EQ(graph_drawing().symbol_size, 0.1f);
  EXPECT_EQ(graph_drawing().hardware_font, 8);
  text_style style = current_text_style('L', 0.0f);
  EXPECT_EQ(style.family, font_family::kTimes);
  EXPECT_TRUE(style.bold && style.italic);

  draw_graph("CHAR_SIZE\n2 0.5\nFONT COURIER\nclose\n");
  EXPECT_FLOAT_EQ(graph_drawing().char_height, 0.5f);
  EXPECT_EQ(graph_drawing().hardware_font, 1);
  EXPECT_EQ(current_text_style('L', 0.0f).family, font_family::kCourier);

  draw_graph("CHAR_SIZE\nbig\nSYMB_SIZE\nsmall\nclose\n");
  // Unreadable sizes give 1.0 and 0.05, not the width 2 of the drawing before.
  EXPECT_FLOAT_EQ(graph_drawing().char_width, 1.0f);
  EXPECT_FLOAT_EQ(graph_drawing().symbol_size, 0.05f);

  // The files may be empty, as only their paths are checked here.
  write_text(SYSTEM_FOLDER() + "font.chr", "");
  write_text(SYSTEM_FOLDER() + "trip.chr", "");
  draw_graph("FONT ITALIC TRIP\nclose\n");
  EXPECT_EQ(graph_drawing().char_set, SYSTEM_FOLDER() + "font.chr");  // "FONT " itself names font.chr
  draw_graph("CHAR_FONT ITALIC\n~\\trip.chr\nclose\n");
  EXPECT_EQ(graph_drawing().char_set, SYSTEM_FOLDER() + "trip.chr");
  EXPECT_EQ(current_text_style('L', 0.0f).family, font_family::kTimes);
  EXPECT_TRUE(current_text_style('L', 0.0f).italic);

  const display_list list =
      draw_graph("ALLOCATE\n12.3 11\nPEN_SIZE\n0.0\nPEN_SIZE\nthick\nWINDOW\n1 2 1 2\nclose\n");
  EXPECT_EQ(list[list.size() - 2].width, 1);
  // The unreadable pen size keeps the WINDOW after it out of the table, although ALLOCATE was
  // given; the width above stays at one pixel, the least there is, for size 0.0.
  EXPECT_EQ(graph_page().window_count, 0);

  // Sizes beyond any page stop at the widest line instead of overflowing.
  for (const char* size : {"1E20", "-1E20", "1E38"}) {
    const display_list wide = draw_graph(std::string("ALLOCATE\n12.3 11\nPEN_SIZE\n") + size + "\nFRAME\nclose\n");
    int widest = 0;
    for (const auto& call : wide) widest = std::max(widest, call.width);
    EXPECT_GE(widest, 1) << size;
    EXPECT_LE(widest, 10000) << size;
  }
}

TEST_F(InterpreterTest, TraceFileIsAPlainNameInTheTempFolderAndOutlivesTheDrawing) {
  draw_graph("DEBUG ../escape.txt\nclose\n");
  EXPECT_FALSE(trace_on());
  draw_graph("DEBUG /tmp/absolute.txt\nclose\n");
  EXPECT_FALSE(trace_on());

  draw_graph("DEBUG trace.txt\nclose\n");
  EXPECT_EQ(trace_file_path(), TEMP_FOLDER() + "trace.txt");
  // The trace opened by the drawing before is still on, so this one adds its records to the same
  // file until the bare DEBUG closes it. The file therefore holds the first drawing's *CLOSE as
  // well as this one's *ALLOCATE.
  draw_graph("ALLOCATE\n12.3 11\nDEBUG\nclose\n");
  EXPECT_FALSE(trace_on());
  const std::vector<std::string> trace = read_lines(TEMP_FOLDER() + "trace.txt");
  const auto has = [&](const std::string& label) {
    for (const std::string& line : trace)
      if (line.find(label) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("*CLOSE"));
  EXPECT_TRUE(has("IN DO_PLOT("));
  EXPECT_TRUE(has("IN PD:ALLOCATE "));
  EXPECT_TRUE(has("*ALLOCATE"));
  EXPECT_TRUE(has("x_offset,x_gain"));
  EXPECT_TRUE(has("*DEBUG"));
}

// A trace takes records up to its limit exactly; the record that would pass
// it becomes a last line saying so, and nothing follows. A DEBUG line opens a
// trace afresh, with the whole limit.
TEST_F(InterpreterTest, TheTraceStopsAtItsLimitWithALastLineSayingSo) {
  ASSERT_TRUE(open_trace_file("long.txt"));
  const std::string path = TEMP_FOLDER() + "long.txt";
  // With its line end a record takes 1000 bytes, so the loop fills the limit exactly.
  const std::string record(999, 'r');
  for (std::size_t i = 0; i < kTraceLimitBytes / 1000; ++i) trace_text(record);
  EXPECT_TRUE(trace_on());
  EXPECT_EQ(std::filesystem::file_size(path), kTraceLimitBytes);
  // Even an empty record needs one byte for its line end, which is one too many.
  trace_text("");
  EXPECT_FALSE(trace_on());
  trace("*DOT ", 1.0f, 2.0f);
  trace_text(record);
  // The extra 1 is the line end of the closing line; the two records sent after it add nothing.
  EXPECT_EQ(std::filesystem::file_size(path), kTraceLimitBytes + kTraceFullLine.size() + 1);
  EXPECT_EQ(read_lines(path).back(), kTraceFullLine);

  draw_graph("DEBUG long.txt\nclose\n");
  EXPECT_TRUE(trace_on());
  close_trace_file();
  // Opening the same name again empties the file, or it would still be at its limit.
  EXPECT_LT(std::filesystem::file_size(path), 1000u);
}

// The traces of one session together: of 2000 DEBUG lines only the first 100
// open trace files, the rest leave tracing off and the log says so once; and
// the records stop at 50 000 000 bytes in all (five full traces), the
// session's last line saying so.
TEST_F(InterpreterTest, TheTracesOfOneSessionAreBoundedInCountAndBytes) {
  std::string graph;
  for (int i = 1; i <= 2000; ++i) graph += "DEBUG t" + std::to_string(i) + ".trc\n";
  draw_graph(graph + "close\n");
  EXPECT_FALSE(trace_on());
  EXPECT_EQ(list_files(TEMP_FOLDER(), "t*.trc").size(), static_cast<std::size_t>(kTraceFilesPerSession));
  EXPECT_TRUE(std::filesystem::exists(TEMP_FOLDER() + "t100.trc"));
  EXPECT_FALSE(std::filesystem::exists(TEMP_FOLDER() + "t101.trc"));
  const std::vector<std::string> log = read_lines(session_files().log_file);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("DEBUG "); }),
            1);
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "DEBUG t101.trc: the session has opened 100 trace files, its limit; no further trace is "
                      "written."),
            log.end());

  // A later session has its whole bounds.
  start_later_session();
  const std::string record(999, 'r');
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(open_trace_file("full" + std::to_string(i) + ".trc"));
    for (std::size_t j = 0; j < kTraceLimitBytes / 1000; ++j) trace_text(record);
    EXPECT_TRUE(trace_on());
  }
  // The sixth file may still be opened, as the count is far below 100, but the bytes are used up,
  // so its first record is replaced by the session's closing line.
  ASSERT_TRUE(open_trace_file("past.trc"));
  trace_text("");
  EXPECT_FALSE(trace_on());
  EXPECT_EQ(read_lines(TEMP_FOLDER() + "past.trc"), std::vector<std::string>{kTraceSessionFullLine});
}

TEST_F(InterpreterTest, TheFirstProcessedAllocateCounts) {
  // The ini file's ALLOCATE is processed before the graph's own. It has no FRAME, so the FRAME in
  // the graph comes too late and no line is drawn.
  write_text(SYSTEM_FOLDER() + "grf_view.ini", "ALLOCATE\n12.3 11\nCLOSE\n");
  const display_list list = draw_graph("ALLOCATE FRAME\n12.3 11\nclose\n");
  EXPECT_TRUE(lines_of(list).empty());
}

}  // namespace
}  // namespace tervalix::testing_graphics
