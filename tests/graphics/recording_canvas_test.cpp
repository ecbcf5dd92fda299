// The recording canvas: lines drawn one after another are one polyline
// record, in runs where they do not join, and its replay hands any canvas the
// same polyline calls as a record for each run would. The forwarding canvas
// hands the calls on as that replay does, the digest canvas tells drawings
// apart, and the tee canvas hands every call to two canvases.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "graphics/canvas.h"

namespace tervalix {
namespace {

// Writes each call it is handed as a word: "w2", "c255", "p0,0:1,1", "m0,0",
// "l1,1".
class LoggingCanvas : public Canvas {
 public:
  std::vector<std::string> calls;

  int device_width() const override { return 100; }
  int device_height() const override { return 100; }
  void begin_page() override { calls.push_back("begin"); }
  void end_page() override { calls.push_back("end"); }
  void set_line_width(int units) override { calls.push_back("w" + std::to_string(units)); }
  void set_colour(std::uint32_t rgb) override { calls.push_back("c" + std::to_string(rgb)); }
  void move_to(double x, double y) override { calls.push_back("m" + point(x, y)); }
  void line_to(double x, double y) override { calls.push_back("l" + point(x, y)); }
  void polyline(std::span<const graph_point> points) override {
    std::string word = "p";
    for (const graph_point& p : points) word += (word.size() > 1 ? ":" : "") + point(p.x, p.y);
    calls.push_back(word);
  }
  void fill_rectangle(double, double, double, double) override { calls.push_back("rect"); }
  void fill_polygon(const std::vector<graph_point>&) override { calls.push_back("polygon"); }
  void fill_circle(double, double, double) override { calls.push_back("circle"); }
  void text(double, double, const std::string& text, const text_style&) override { calls.push_back("t" + text); }

 private:
  static std::string point(double x, double y) {
    return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
  }
};

void line(Canvas& canvas, double x1, double y1, double x2, double y2) {
  canvas.move_to(x1, y1);
  canvas.line_to(x2, y2);
}

TEST(RecordingCanvas, SeparateLinesAreRunsOfOneRecordThatReplayAsAPolylineEach) {
  RecordingCanvas canvas(100, 100);
  canvas.set_line_width(2);
  line(canvas, 0, 0, 1, 1);
  canvas.line_to(2, 0);         // joins: the same run
  line(canvas, 5, 0, 5, 9);     // a bar elsewhere: a new run
  canvas.set_line_width(2);     // unchanged: not recorded, the record goes on
  line(canvas, 6, 0, 6, 9);
  line(canvas, 6, 9, 7, 9);     // starts where the last run ended
  canvas.set_colour(255);       // a change ends the record
  line(canvas, 8, 0, 8, 9);
  canvas.text(1, 1, "razevir", text_style{});
  line(canvas, 8, 9, 9, 9);     // after another call: a new record, even where it joins

  const display_list& list = canvas.calls();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[1].kind, draw_call::kPolyline);
  EXPECT_EQ(list[1].points.size(), 8u);
  EXPECT_EQ(list[1].run_starts, (std::vector<std::size_t>{3, 5}));
  EXPECT_TRUE(list[3].run_starts.empty());
  EXPECT_TRUE(list[5].run_starts.empty());

  LoggingCanvas replayed;
  replay_display_list(list, replayed);
  EXPECT_EQ(replayed.calls, (std::vector<std::string>{"w2", "p0,0:1,1:2,0", "p5,0:5,9", "p6,0:6,9:7,9", "c255",
                                                      "p8,0:8,9", "trazevir", "p8,9:9,9"}));
}

TEST(RecordingCanvas, ThousandsOfBarsAreOneRecord) {
  RecordingCanvas canvas(100, 100);
  for (int i = 0; i < 10000; ++i) line(canvas, i, 0, i, 1);
  ASSERT_EQ(canvas.calls().size(), 1u);
  // Expected lines, too many or too few, record the same list: the room made
  // for them holds every point without moving them.
  for (std::size_t expected : {1u, 10000u, 30000u}) {
    RecordingCanvas hinted(100, 100);
    hinted.expect_lines(expected);
    for (int i = 0; i < 10000; ++i) line(hinted, i, 0, i, 1);
    EXPECT_EQ(hinted.calls(), canvas.calls()) << expected;
    if (expected >= 10000) {
      EXPECT_EQ(hinted.calls()[0].points.capacity(), 2 * expected) << expected;
    }
  }
  EXPECT_EQ(canvas.calls()[0].points.size(), 20000u);
  LoggingCanvas replayed;
  replay_display_list(canvas.calls(), replayed);
  ASSERT_EQ(replayed.calls.size(), 10000u);
  EXPECT_EQ(replayed.calls[9999], "p9999,0:9999,1");
}

// A curve announced after the bars, where their record has no room left for
// it, goes into a record of its own: the bars' points stay where they are,
// and the replay is that of one record. A curve that joins the last bar goes
// on in the bars' record.
TEST(RecordingCanvas, AnnouncedLinesBeyondTheRecordsRoomStartARecordOfTheirOwn) {
  for (const bool joins : {false, true}) {
    RecordingCanvas plain(100, 100), hinted(100, 100);
    hinted.expect_lines(1000);
    for (Canvas* canvas : {static_cast<Canvas*>(&plain), static_cast<Canvas*>(&hinted)}) {
      for (int i = 0; i < 1000; ++i) line(*canvas, i % 50, 0, i % 50, 1);
    }
    const graph_point* bars = hinted.calls()[0].points.data();
    hinted.expect_lines(500);
    for (Canvas* canvas : {static_cast<Canvas*>(&plain), static_cast<Canvas*>(&hinted)}) {
      canvas->move_to(joins ? 49 : 0, joins ? 1 : 5);
      for (int i = 1; i <= 500; ++i) canvas->line_to(i % 50, 5 + i % 7);
    }
    SCOPED_TRACE(joins);
    ASSERT_EQ(plain.calls().size(), 1u);
    ASSERT_EQ(hinted.calls().size(), joins ? 1u : 2u);
    if (!joins) {
      EXPECT_EQ(hinted.calls()[0].points.data(), bars);
      EXPECT_EQ(hinted.calls()[1].points.size(), 501u);
    }
    LoggingCanvas from_plain, from_hinted;
    replay_display_list(plain.calls(), from_plain);
    replay_display_list(hinted.calls(), from_hinted);
    EXPECT_EQ(from_hinted.calls, from_plain.calls);
    EXPECT_EQ(from_plain.calls.size(), joins ? 1000u : 1001u);
  }
}

// Logs a polyline as the moves and lines it is made of.
class LineLoggingCanvas : public LoggingCanvas {
 public:
  void polyline(std::span<const graph_point> points) override { Canvas::polyline(points); }
};

// Lines that join and lines that do not, unchanged and changed widths and
// colours, a move that draws nothing before a dot, a line that starts where
// the last one ended after the dot, a text.
void draw_sample(Canvas& canvas) {
  canvas.begin_page();
  canvas.set_line_width(2);
  line(canvas, 0, 0, 1, 1);
  canvas.line_to(2, 0);
  line(canvas, 5, 0, 5, 9);
  canvas.set_line_width(2);
  line(canvas, 6, 0, 6, 9);
  line(canvas, 6, 9, 7, 9);
  canvas.move_to(3, 3);
  canvas.fill_circle(3, 3, 0.01);
  line(canvas, 7, 9, 8, 8);
  canvas.set_colour(255);
  canvas.set_colour(255);
  line(canvas, 8, 0, 8, 9);
  canvas.text(1, 1, "razevir", text_style{});
  line(canvas, 8, 9, 9, 9);
  canvas.end_page();
}

TEST(ForwardingCanvas, HandsOnTheCallsAsTheReplayOfTheirRecordingDoes) {
  RecordingCanvas recording(100, 100);
  draw_sample(recording);
  LineLoggingCanvas replayed;
  replay_display_list(recording.calls(), replayed);
  LineLoggingCanvas forwarded;
  ForwardingCanvas forwarding(forwarded, paper_device(3));
  draw_sample(forwarding);
  EXPECT_EQ(forwarded.calls, replayed.calls);
  EXPECT_EQ(forwarded.calls.size(), 20u);
  EXPECT_EQ(forwarding.device().driver, 3);
  EXPECT_EQ(forwarding.device_width(), 100);
}

// The same calls give the same digest; one call more, or one value of a call
// changed, another.
TEST(DigestCanvas, TellsDrawingsApartByAnyOfTheirCalls) {
  const auto digest_of = [](const std::function<void(Canvas&)>& more) {
    DigestCanvas canvas(100, 100);
    draw_sample(canvas);
    more(canvas);
    return canvas.digest();
  };
  const auto text = [](std::string words, auto change) {
    return [words, change](Canvas& canvas) {
      text_style style;
      change(style);
      canvas.text(1, 1, words, style);
    };
  };
  const auto same = [](text_style&) {};
  const std::function<void(Canvas&)> endings[] = {
      [](Canvas&) {},
      [](Canvas& c) { c.line_to(9, 9); },
      [](Canvas& c) { c.line_to(9, 9.000001); },
      [](Canvas& c) { c.move_to(9, 9); },
      [](Canvas& c) { c.set_colour(0); },
      [](Canvas& c) { c.set_line_width(1); },
      [](Canvas& c) { c.fill_rectangle(0, 0, 1, 1); },
      [](Canvas& c) { c.fill_circle(3, 3, 0.01); },
      [](Canvas& c) { c.fill_polygon({{0, 0}, {1, 1}, {1, 0}}); },
      text("razevir", same),
      text("razevis", same),
      text("razevir ", same),
      text("razevir", [](text_style& s) { s.bold = true; }),
      text("razevir", [](text_style& s) { s.italic = true; }),
      text("razevir", [](text_style& s) { s.justify = 'L'; }),
      text("razevir", [](text_style& s) { s.family = font_family::kTimes; }),
      text("razevir", [](text_style& s) { s.rotation = 90.0; }),
      text("razevir", [](text_style& s) { s.height = 0.03; }),
  };
  std::set<std::uint64_t> digests;
  for (const auto& ending : endings) digests.insert(digest_of(ending));
  EXPECT_EQ(digests.size(), std::size(endings));
}

// Through a tee, each canvas is handed the calls it is handed alone, and a
// digest taken beside a painting is the digest taken alone.
TEST(TeeCanvas, HandsEachCanvasTheCallsItIsHandedAlone) {
  LoggingCanvas alone;
  draw_sample(alone);
  DigestCanvas digest_alone(100, 100);
  draw_sample(digest_alone);
  LoggingCanvas logged;
  DigestCanvas digest(100, 100);
  TeeCanvas both(digest, logged);
  draw_sample(both);
  both.fill_polygon({{0, 0}, {1, 1}, {1, 0}});
  both.fill_rectangle(0, 0, 1, 1);
  EXPECT_EQ(std::vector<std::string>(logged.calls.begin(), logged.calls.end() - 2), alone.calls);
  EXPECT_EQ(logged.calls.back(), "rect");
  DigestCanvas more_alone(100, 100);
  draw_sample(more_alone);
  more_alone.fill_polygon({{0, 0}, {1, 1}, {1, 0}});
  more_alone.fill_rectangle(0, 0, 1, 1);
  EXPECT_EQ(digest.digest(), more_alone.digest());
  EXPECT_NE(digest.digest(), digest_alone.digest());
  EXPECT_EQ(both.device_width(), 100);
}

}  // namespace
}  // namespace tervalix
