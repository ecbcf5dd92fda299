// The output formats, each read back by an independent program: PostScript by
// ghostscript, the images by Pillow, the metafile by libwmf's wmf2svg and
// wmf2eps, the printer's PDF page by poppler.
#include <sstream>

#include "export_fixture.h"
#include "graphics/metafile_canvas.h"
#include "graphics/postscript_canvas.h"
#include "numeric_text/text_utils.h"

namespace tervalix::testing_graphics {
namespace {

const std::string kGhostscript = "/usr/bin/gs";

std::vector<std::string> ghostscript_png(const std::string& input, const std::string& output) {
  return {kGhostscript, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72",
          "-sOutputFile=" + output, input};
}

// A small page drawn with every kind of call: a red corner, a blue disc, a
// green triangle, a right-justified text whose reference point is the page's
// centre, a text turned upwards near the right edge and one with characters
// beyond ASCII at the top.
void draw_sample(Canvas& canvas) {
  canvas.begin_page();
  canvas.set_colour(0xFF0000);
  canvas.fill_rectangle(0.0, 1.0, 0.2, 0.8);
  canvas.set_colour(0x0000FF);
  canvas.fill_circle(0.2, 0.2, 0.05);
  canvas.set_colour(0x00FF00);
  canvas.fill_polygon({{0.3, 0.05}, {0.45, 0.05}, {0.375, 0.3}});
  canvas.set_colour(0x000000);
  canvas.set_line_width(canvas.device_width() / 200);
  canvas.move_to(0.0, 0.02);
  canvas.line_to(0.25, 0.02);
  canvas.line_to(0.25, 0.5);
  text_style right;
  right.justify = 'R';
  right.height = right.width = 0.15;
  canvas.text(0.5, 0.5, "(W\\)", right);
  text_style upwards;
  upwards.justify = 'L';
  upwards.family = font_family::kTimes;
  upwards.bold = true;
  upwards.rotation = 90.0;
  upwards.height = upwards.width = 0.12;
  canvas.text(0.8, 0.1, "HHH", upwards);
  text_style plain;
  plain.justify = 'L';
  plain.height = plain.width = 0.1;
  canvas.text(0.6, 0.9, "\u00B5g/l \u00E9", plain);  // beyond ASCII, within Latin-1
  canvas.end_page();
}

TEST_F(ExportTest, PostScriptDrawsEveryCallWhereThePainterDoes) {
  postscript_page page;
  page.width_points = 200;
  page.height_points = 100;
  page.title = "TEST";
  PostScriptCanvas canvas(page);
  draw_sample(canvas);
  ASSERT_TRUE(write_file_atomically(file("sample.ps"), canvas.document()));
  std::vector<std::string> command = ghostscript_png(file("sample.ps"), file("sample.png"));
  command.insert(command.begin() + 1, "-g200x100");
  ASSERT_TRUE(run(command));
  const std::string png = file("sample.png");
  ASSERT_TRUE(run({kGhostscript, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                   "-sOutputFile=" + file("sample.txt"), file("sample.ps")}));
  const std::string texts = read_text(file("sample.txt"));
  for (const char* text : {"(W\\)", "\u00B5g/l \u00E9"}) EXPECT_NE(texts.find(text), std::string::npos) << text;
  EXPECT_EQ(reference_lines("picture_pixels.py", {"at", png, "10", "10", "40", "80", "75", "85", "150", "85"}),
            (std::vector<std::string>{"255 0 0", "0 0 255", "0 255 0", "255 255 255"}));
  // The same calls through the Qt painter: both pictures agree on where the
  // texts are.
  RecordingCanvas recorder(200, 100);
  draw_sample(recorder);
  ASSERT_TRUE(write_display_list_image(recorder.calls(), 200, 100, file("painter.png")));
  for (const std::string& picture : {png, file("painter.png")}) {
    SCOPED_TRACE(picture);
    auto dark = [&](const char* x0, const char* y0, const char* x1, const char* y1) {
      return std::stol(reference_lines("picture_pixels.py", {"dark", picture, x0, y0, x1, y1}).at(0));
    };
    // Right-justified: the text lies left of the centre, none of it right.
    EXPECT_GT(dark("55", "40", "100", "60"), 30);
    EXPECT_EQ(dark("101", "35", "150", "65"), 0);
    // Turned upwards: a narrow column rising from (160, 90) with the middle
    // of its capitals on x = 160.
    EXPECT_GT(dark("153", "30", "167", "90"), 30);
    EXPECT_EQ(dark("170", "0", "200", "100"), 0);
    EXPECT_EQ(dark("100", "70", "150", "100"), 0);
  }
}

TEST_F(ExportTest, PostScriptExportRendersWithGhostscriptWithTheAxesTheSizeTheScreenHasThem) {
  load_graph(export_graph());
  answer_dialog(file("graph.ps"));
  HC_PLOT(kPostScriptDriver, 0);
  const std::string text = read_text(file("graph.ps"));
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_NE(text.find("%%BoundingBox: 72 187 540 605\n"), std::string::npos);
  EXPECT_NE(text.find("\n72 187 translate\n"), std::string::npos);
  EXPECT_NE(text.find("%%Title: graph.ps\n"), std::string::npos);  // the file's name, not a placeholder
  ASSERT_TRUE(run(ghostscript_png(file("graph.ps"), file("paper.png"))));
  EXPECT_EQ(picture_size(file("paper.png")), "612 792 PNG");

  // The screen's drawing of the same graph at the page's size in points.
  ASSERT_TRUE(write_display_list_image(draw(468, 418), 468, 418, file("screen.png")));
  const std::vector<std::string> screen = reference_lines("export_pictures.py", {"edges", file("screen.png"), "0", "0", "468", "418"});
  const std::vector<std::string> paper = reference_lines("export_pictures.py", {"edges", file("paper.png"), "72", "187", "540", "605"});
  ASSERT_EQ(screen.size(), 1u);
  ASSERT_EQ(paper.size(), 1u);
  std::istringstream screen_words(screen[0]), paper_words(paper[0]);
  // Window box 2..11 by 2..10 page units at 38 points a unit: the same size
  // on paper, where the graph's ink is moved to the page's middle.
  int on_screen[4], on_paper[4];
  for (int k = 0; k < 4; ++k) screen_words >> on_screen[k];
  for (int k = 0; k < 4; ++k) paper_words >> on_paper[k];
  EXPECT_NEAR(on_screen[1] - on_screen[0], 418 - 76, 2);
  EXPECT_NEAR(on_screen[3] - on_screen[2], 342 - 38, 2);
  EXPECT_NEAR(on_paper[1] - on_paper[0], on_screen[1] - on_screen[0], 2);
  EXPECT_NEAR(on_paper[3] - on_paper[2], on_screen[3] - on_screen[2], 2);
}

TEST_F(ExportTest, LandscapePostScriptLiesOnTheTurnedSheetWithItsWholeFrame) {
  // 14 x 9 page units: 648 x 416 points, wider than the upright sheet.
  load_graph(export_graph("FRAME LANDSCAPE", "14 9"));
  answer_dialog(file("wide.ps"));
  HC_PLOT(kPostScriptDriver, 0);
  const std::string text = read_text(file("wide.ps"));
  EXPECT_NE(text.find("%%Orientation: Landscape\n"), std::string::npos);
  EXPECT_NE(text.find("%%BoundingBox: 98 72 514 720\n"), std::string::npos);
  ASSERT_TRUE(run(ghostscript_png(file("wide.ps"), file("wide.png"))));
  EXPECT_EQ(picture_size(file("wide.png")), "612 792 PNG");
  // The frame, turned a quarter counter-clockwise: its long sides upright
  // from row 72 to 720, its short sides across from column 98 to 514.
  const std::vector<std::string> edges =
      reference_lines("export_pictures.py", {"edges", file("wide.png"), "0", "0", "612", "792"});
  ASSERT_EQ(edges.size(), 1u);
  std::istringstream words(edges[0]);
  const int expected[] = {98, 514, 72, 720};
  for (int k = 0; k < 4; ++k) {
    int edge = 0;
    words >> edge;
    EXPECT_NEAR(edge, expected[k], 2) << "edge " << k;
  }
}

TEST_F(ExportTest, HugeSymbolAndCharacterSizesGivePostScriptThatGhostscriptRenders) {
  load_graph("ALLOCATE FRAME\n12.3 11\nSYMB_SIZE\n1e9\nCHAR_SIZE\n1e12 1e12\nWINDOW BOX\n2 11 2 10\n"
             "AXIS X\n0 100 5 4\nAXIS Y\n0 80 4 0\nPOINTS\n3 1\n10 10\n50 40\n90 70\n"
             "POINTS\n1 3\n50 40\nclose\n");
  answer_dialog(file("huge.ps"));
  HC_PLOT(kPostScriptDriver, 0);
  ASSERT_TRUE(run(ghostscript_png(file("huge.ps"), file("huge.png"))));
  EXPECT_EQ(picture_size(file("huge.png")), "612 792 PNG");
}

// The sheet is the largest page of the orientation, five pixels a point:
// 468 x 648 points upright, 648 x 468 turned.
TEST_F(ExportTest, BitmapsHaveFivePixelsAPointInTheFormatTheirNameAsksFor) {
  const std::pair<std::string, std::string> pages[] = {{"", "2340 2090"}, {"LANDSCAPE", "2615 2340"}};
  for (const auto& [orientation, size] : pages) {
    SCOPED_TRACE(orientation);
    load_graph(export_graph(orientation));
    for (const std::string format : {"PCX", "BMP", "PNG"}) {
      std::string name = "graph." + format;
      LOWCASE_STRING(name);
      answer_dialog(file(name));
      HC_PLOT(kBitmapDriver, 0);
      EXPECT_EQ(picture_size(file(name)), size + " " + format);
    }
    // Every format holds the very same pixels.
    EXPECT_EQ(reference_lines("picture_pixels.py", {"differ", file("graph.pcx"), file("graph.png")}).at(0), "0");
    EXPECT_EQ(reference_lines("picture_pixels.py", {"differ", file("graph.bmp"), file("graph.png")}).at(0), "0");
    EXPECT_GT(std::stol(reference_lines("picture_pixels.py", {"count", file("graph.png")}).at(0)), 1000);
  }
}

TEST_F(ExportTest, MetafileConvertsWithLibwmfAndHoldsTheGraphsTexts) {
  load_graph(export_graph());
  answer_dialog(file("graph.wmf"));
  HC_PLOT(kMetafileDriver, 0);
  const std::string bytes = read_text(file("graph.wmf"));
  ASSERT_GT(bytes.size(), 40u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));  // placeable key
  EXPECT_EQ(bytes.substr(10, 4), std::string("\xE0\x24\xF8\x20", 4));  // 9360 x 8360 units and the margin
  EXPECT_EQ(bytes.substr(14, 2), std::string("\xA0\x05", 2));  // 1440 units an inch
  ASSERT_TRUE(run({"/usr/bin/wmf2svg", "-o", file("graph.svg"), file("graph.wmf")}));
  const std::string svg = read_text(file("graph.svg"));
  for (const std::string number : {">0<", ">20<", ">100<", ">80<"}) EXPECT_NE(svg.find(number), std::string::npos) << number;
  // libwmf measures the drawing by the header's inch: it fills most of the
  // page of 468 x 418 points and stays within it.
  ASSERT_TRUE(run({"/usr/bin/wmf2eps", "-o", file("graph.eps"), file("graph.wmf")}));
  const std::string eps = read_text(file("graph.eps"));
  const std::size_t box = eps.find("%%BoundingBox:");
  ASSERT_NE(box, std::string::npos);
  int left = -1, bottom = -1, right = -1, top = -1;
  std::istringstream(eps.substr(box + 14)) >> left >> bottom >> right >> top;
  EXPECT_GT(right - left, 300) << eps.substr(box, 40);
  EXPECT_LE(right - left, 468) << eps.substr(box, 40);
  EXPECT_GT(top - bottom, 250) << eps.substr(box, 40);
  EXPECT_LE(top - bottom, 418) << eps.substr(box, 40);
}

TEST_F(ExportTest, MetafileTextKeepsItsJustificationRotationAndCharacters) {
  MetafileCanvas canvas(200, 100);
  draw_sample(canvas);
  ASSERT_TRUE(write_file_atomically(file("sample.wmf"), canvas.document()));
  ASSERT_TRUE(run({"/usr/bin/wmf2svg", "-o", file("sample.svg"), file("sample.wmf")}));
  const std::string svg = read_text(file("sample.svg"));
  EXPECT_NE(svg.find(">(W\\)</text>"), std::string::npos);
  EXPECT_NE(svg.find("font-family:Helvetica"), std::string::npos);
  EXPECT_NE(svg.find(">\xB5g/l \xE9</text>"), std::string::npos);  // the metafile's text is ANSI (Latin-1)
  // Turned a quarter counter-clockwise, in bold Times.
  const std::size_t upwards = svg.find(">HHH</text>");
  ASSERT_NE(upwards, std::string::npos);
  const std::string upwards_text = svg.substr(svg.rfind("<text", upwards));
  EXPECT_NE(upwards_text.find("font-family:Times"), std::string::npos);
  EXPECT_NE(upwards_text.find("font-weight:bold"), std::string::npos);
  EXPECT_NE(upwards_text.find("matrix(0.000000 -1.000000 1.000000 0.000000 "), std::string::npos);
  // Fills are solid: the reader takes a transparent background for a
  // see-through brush.
  EXPECT_NE(svg.find("fill:red"), std::string::npos);
  EXPECT_EQ(svg.find("fill-opacity:0.5"), std::string::npos);
}

// A frame of the thinnest lines on the page's edges is drawn whole: each
// of its four sides shows in the picture libwmf makes of the file.
TEST_F(ExportTest, MetafileFrameOnThePageEdgesIsKeptWhole) {
  MetafileCanvas canvas(200, 100);
  canvas.begin_page();
  canvas.set_line_width(1);
  canvas.move_to(0.0, 0.0);
  for (const graph_point& corner : std::vector<graph_point>{{1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}, {0.0, 0.0}})
    canvas.line_to(corner.x, corner.y);
  canvas.end_page();
  ASSERT_TRUE(write_file_atomically(file("frame.wmf"), canvas.document()));
  ASSERT_TRUE(run({"/usr/bin/wmf2gd", "-t", "png", "-o", file("frame.png"), file("frame.wmf")}));
  const std::string size = picture_size(file("frame.png"));
  int width = 0, height = 0;
  std::istringstream(size) >> width >> height;
  ASSERT_GT(width, 20) << size;
  ASSERT_GT(height, 10) << size;
  auto dark = [&](int x0, int y0, int x1, int y1) {
    return std::stol(reference_lines("picture_pixels.py", {"dark", file("frame.png"), std::to_string(x0),
                                                           std::to_string(y0), std::to_string(x1), std::to_string(y1)})
                         .at(0));
  };
  const int band_x = width / 10, band_y = height / 10;
  EXPECT_GT(dark(width - band_x, band_y, width, height - band_y), 0) << "right side";
  EXPECT_GT(dark(0, band_y, band_x, height - band_y), 0) << "left side";
  EXPECT_GT(dark(band_x, 0, width - band_x, band_y), 0) << "top side";
  EXPECT_GT(dark(band_x, height - band_y, width - band_x, height), 0) << "bottom side";
}

TEST_F(ExportTest, MetafileCoordinatesFarOutsideTheRangeStopAtItsNearerEnd) {
  MetafileCanvas canvas(200, 100);
  canvas.begin_page();
  canvas.move_to(0.5, 0.5);
  for (const graph_point& far : std::vector<graph_point>{{1e30, -1e30}, {-1e30, 1e30}, {1e17, 0.5}, {0.5, 1e17}})
    canvas.line_to(far.x, far.y);
  canvas.end_page();
  // The polyline is the last record: its count, then x and y of each point.
  const std::string bytes = canvas.document();
  auto word_at = [&](std::size_t byte) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[byte]) |
                                     (static_cast<unsigned char>(bytes[byte + 1]) << 8));
  };
  const std::size_t end_record = bytes.size() - 6;
  const std::size_t points = end_record - 4 * 5;
  ASSERT_EQ(word_at(points - 4), 0x0325);  // polyline
  ASSERT_EQ(word_at(points - 2), 5);
  const std::int16_t expected[][2] = {{2000, 1000}, {32767, 32767}, {-32767, -32767}, {32767, 1000}, {2000, -32767}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(word_at(points + 4 * k), expected[k][0]) << "point " << k;
    EXPECT_EQ(word_at(points + 4 * k + 2), expected[k][1]) << "point " << k;
  }
}

TEST_F(ExportTest, PrintingToAPdfFileGivesOneLetterPageOfTheOrientation) {
  const std::pair<std::string, std::string> pages[] = {{"", "612 792 PNG"}, {"LANDSCAPE", "792 612 PNG"}};
  for (const auto& [orientation, size] : pages) {
    SCOPED_TRACE(orientation);
    load_graph(export_graph(orientation));
    const std::string pdf = file("graph" + orientation + ".pdf");
    set_graph_print_pdf_file(pdf);
    queue_box_answer(kAnswerYes);
    PRINT_PLOT();
    ASSERT_TRUE(run({"/usr/bin/pdftoppm", "-r", "72", "-png", pdf, file("page" + orientation)}));
    EXPECT_EQ(picture_size(file("page" + orientation + "-1.png")), size);
    EXPECT_FALSE(file_exists(file("page" + orientation + "-2.png")));
    EXPECT_GT(std::stol(reference_lines("picture_pixels.py", {"count", file("page" + orientation + "-1.png")}).at(0)),
              500);
  }
}

// The ink of the graph on its sheet as ghostscript's bbox device finds it:
// "LEFT BOTTOM RIGHT TOP" in points from the lower left corner.
std::vector<double> ghostscript_ink_box(const std::string& document, const std::string& report) {
  ProcessRequest request;
  request.arguments = {kGhostscript, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", document};
  request.time_limit_seconds = 120;
  request.error_output = report;
  const ProcessResult result = run_program(request);
  EXPECT_TRUE(result.started && result.exit_code == 0) << document;
  for (const std::string& line : read_lines(report)) {
    if (line.rfind("%%HiResBoundingBox: ", 0) != 0) continue;
    std::istringstream words(line.substr(20));
    std::vector<double> box(4);
    for (double& value : box) words >> value;
    return box;
  }
  return {};
}

// A graph whose frame marks its page, saved as PostScript and printed into
// a PDF upright and turned, and saved as a PNG: each lies in the middle of
// its sheet, at the size the hard-copy page gives it (the PNG is the page
// itself, five pixels a point).
TEST_F(ExportTest, EveryHardCopyLiesCentredOnItsSheetAtItsOwnSize) {
  struct sheet_case {
    std::string orientation;
    int driver;  // 0: printed
    double sheet_width, sheet_height, graph_width, graph_height;
  };
  const sheet_case cases[] = {
      {"", kPostScriptDriver, 612, 792, 468, 418},
      {"LANDSCAPE", kPostScriptDriver, 612, 792, 468, 523},  // the turned page on the upright sheet
      {"", 0, 612, 792, 468, 418},
      {"LANDSCAPE", 0, 792, 612, 523, 468},
  };
  for (const sheet_case& c : cases) {
    SCOPED_TRACE(c.orientation + (c.driver == 0 ? " printed" : " PostScript"));
    load_graph(export_graph("FRAME " + c.orientation));
    const std::string document = file(c.driver == 0 ? "printed.pdf" : "saved.ps");
    if (c.driver == 0) {
      set_graph_print_pdf_file(document);
      queue_box_answer(kAnswerYes);
      PRINT_PLOT();
    } else {
      answer_dialog(document);
      HC_PLOT(c.driver, 0);
    }
    const std::vector<double> ink = ghostscript_ink_box(document, file("bbox.txt"));
    ASSERT_EQ(ink.size(), 4u);
    EXPECT_NEAR(ink[2] - ink[0], c.graph_width, 2.0);
    EXPECT_NEAR(ink[3] - ink[1], c.graph_height, 2.0);
    EXPECT_NEAR(ink[0], c.sheet_width - ink[2], 2.0);   // as much room left as right
    EXPECT_NEAR(ink[1], c.sheet_height - ink[3], 2.0);  // below as above
  }
  for (const std::string orientation : {"", "LANDSCAPE"}) {
    SCOPED_TRACE(orientation + " PNG");
    load_graph(export_graph("FRAME " + orientation));
    answer_dialog(file("saved.png"));
    HC_PLOT(kBitmapDriver, 0);
    const bool turned = orientation == "LANDSCAPE";
    const int width = turned ? 5 * 523 : 5 * 468, height = turned ? 5 * 468 : 5 * 418;
    EXPECT_EQ(picture_size(file("saved.png")), std::to_string(width) + " " + std::to_string(height) + " PNG");
    const std::vector<std::string> edges = reference_lines(
        "export_pictures.py", {"edges", file("saved.png"), "0", "0", std::to_string(width), std::to_string(height)});
    ASSERT_EQ(edges.size(), 1u);
    std::istringstream words(edges[0]);
    int left = 0, right = 0, top = 0, bottom = 0;
    words >> left >> right >> top >> bottom;
    EXPECT_NEAR(right - left, turned ? 5 * 523 : 5 * 468, 6);
    EXPECT_NEAR(bottom - top, turned ? 5 * 468 : 5 * 418, 6);
    EXPECT_NEAR(left, width - 1 - right, 6);
    EXPECT_NEAR(top, height - 1 - bottom, 6);
  }
}

// An analysis's graph keeps the left part of its page free for the dialog
// on screen, and draws its plots, their axis texts and a note in the rest.
// Saved as PostScript and as a PNG, and printed into a PDF, its ink lies in
// the middle of the sheet, within 2 % of the sheet's size each way, as
// ghostscript's bbox device finds it in the PostScript and the PDF and
// Pillow's trim in the PNG.
TEST_F(ExportTest, TheInkOfAGraphBesideTheDialogsStripLiesCentredOnEveryHardCopy) {
  const std::string graph =
      "ALLOCATE\n14.3 11.0\nWINDOW BOX\n8.75 13.75 6.25 10.\nAXIS X\n0 100 5 4\nAXIS Y\n0 80 4 0\n"
      "WINDOW BOX\n8.75 13.75 1.5 5.\nAXIS X\n0 100 5 4\nAXIS Y\n0 80 4 0\nclose\n";
  struct ink_case {
    std::string kind;
    double sheet_width, sheet_height;
  };
  const ink_case cases[] = {{"ps", 612, 792}, {"pdf", 612, 792}, {"png", 5 * 468, 5 * 360}};
  for (const ink_case& c : cases) {
    SCOPED_TRACE(c.kind);
    load_graph(graph);
    const std::string document = file("analysis." + c.kind);
    std::vector<double> ink;  // left, bottom, right, top (any corner: only the middle counts)
    if (c.kind == "pdf") {
      set_graph_print_pdf_file(document);
      queue_box_answer(kAnswerYes);
      PRINT_PLOT();
    } else {
      answer_dialog(document);
      HC_PLOT(c.kind == "ps" ? kPostScriptDriver : kBitmapDriver, 0);
    }
    if (c.kind == "png") {
      const std::vector<std::string> trim = reference_lines("export_pictures.py", {"ink", document});
      ASSERT_EQ(trim.size(), 1u);
      EXPECT_EQ(picture_size(document), "2340 1800 PNG");
      std::istringstream words(trim[0]);
      ink.resize(4);
      for (double& value : ink) words >> value;
    } else {
      ink = ghostscript_ink_box(document, file("bbox.txt"));
    }
    ASSERT_EQ(ink.size(), 4u);
    EXPECT_GT(ink[2] - ink[0], 0.3 * c.sheet_width);
    EXPECT_NEAR(0.5 * (ink[0] + ink[2]), 0.5 * c.sheet_width, 0.02 * c.sheet_width);
    EXPECT_NEAR(0.5 * (ink[1] + ink[3]), 0.5 * c.sheet_height, 0.02 * c.sheet_height);
  }
}

}  // namespace
}  // namespace tervalix::testing_graphics
