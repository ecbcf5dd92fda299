// The spreadsheet's graph in the graphics command language. Plot window 1 is
// the crop-limit strip while "Position Markers" is checked, else the data
// window: the spreadsheet takes the mouse drags for the crop limits there.
// Every number is written in single precision through the one formatter, so
// the file's lines keep the fixed fields the viewer and the golden files
// expect. Missing values stay in the data lines but are left out of the axis
// ranges, which they would otherwise stretch to -1.0E35.
#include "shell/spreadsheet_plot.h"

#include <algorithm>
#include <sstream>

#include "graphics/graph_options.h"
#include "graphics/grf_viewer.h"
#include "platform/files.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"
#include "shell/command_files.h"
#include "session/session_files.h"

namespace tervalix {

namespace {

constexpr const char* kPositionMarkers = "Position Markers";
constexpr const char* kLogScale = "Log Concentration Scale";
constexpr const char* kShowFileName = "Show File Name";
constexpr const char* kShowFileHandle = "Show File Handle";
constexpr const char* kShowDataPoints = "Show Data Points";
constexpr const char* kShowErrorBars = "Show Error Bars";
constexpr const char* kShowCurve = "Show Connecting Curve";
constexpr const char* kMarkMissing = "Mark Missing Values";

constexpr const char* kAxesFormat =
    "('AXIS X no_low NO_HIGH',/,1X,1P,2G15.5,' 0 0',/,'AXIS Y ',1X,A,/,1X,2G15.5,' 0 0',/,'STRING',/,"
    "' 7.775 2.6 0 0',/,A)";
constexpr const char* kPointsHeader = "('POINTS',/,1X,I10,' 5')";
constexpr const char* kErrorBarsHeader = "('ERRORBARS',/,1X,I10,' 1')";
constexpr const char* kCurveHeader = "('CURVE',/,1X,I10,' 1')";
constexpr const char* kPairLine = "(1X,1P,2G15.5)";
constexpr const char* kTripleLine = "(1X,1P,3G15.5)";

// A point's words in the order a data file holds them (Y, DY, X, REPS, FX1
// .. FX4): series j of a record takes word j as its value, word j + 1 as its
// uncertainty and word j + 3 as its replicate count.
constexpr int kPointWords = 8;

float point_word(const data_point& point, int word) {
  switch (word) {
    case 1: return point.Y;
    case 2: return point.DY;
    case 3: return point.X;
    case 4: return static_cast<float>(point.REPS);
    case 5: return point.FX1;
    case 6: return point.FX2;
    case 7: return point.FX3;
    default: return point.FX4;
  }
}

struct plot_series {
  float x;
  float value;
  float uncertainty;
  float reps;
};

struct plot_data {
  std::vector<std::vector<plot_series>> series;  // one list of rows per series
  float xmin = 0.0f, xmax = 1.0f, ymin = 0.0f, ymax = 1.0f;
  std::string x_caption;
};

// With NX = 1 a row's x is its time, else its row number.
float row_x(const data_set_record& record, const data_point& point, int row) {
  return record.NX == 1 ? point.X : static_cast<float>(row);
}

// The least and greatest of the values that are not missing; the fallback
// range when there is none.
struct range {
  float low = 0.0f, high = 0.0f;
  bool seen = false;
  void take(float low_value, float high_value) {
    low = seen ? std::min(low, low_value) : low_value;
    high = seen ? std::max(high, high_value) : high_value;
    seen = true;
  }
};

plot_data gather(const data_set_record& record, const std::vector<data_point>& points) {
  plot_data data;
  const int count = std::clamp(record.NUMBER_OF_POINTS, 0, static_cast<int>(points.size()));
  const int series_count = std::clamp(record.NY, 0, kPointWords - 3);
  data.series.resize(static_cast<std::size_t>(series_count));
  range x_range, y_range;
  for (int i = 1; i <= count; ++i) {
    const data_point& point = points[static_cast<std::size_t>(i - 1)];
    const float x = row_x(record, point, i);
    if (!is_missing(x)) x_range.take(x, x);
    for (int j = 1; j <= series_count; ++j) {
      const plot_series row{x, point_word(point, j), point_word(point, j + 1), point_word(point, j + 3)};
      data.series[static_cast<std::size_t>(j - 1)].push_back(row);
      if (is_missing(row.value)) continue;
      if (!y_range.seen) y_range.take(row.value, row.value);  // the range starts from the first value
      const float spread = is_missing(row.uncertainty) ? 0.0f : row.uncertainty;
      y_range.take(row.value - spread, row.value + spread);
    }
  }
  if (record.NX > 1) x_range = {1.0f, static_cast<float>(count), true};
  if (x_range.seen) {
    data.xmin = x_range.low;
    data.xmax = x_range.high;
  }
  if (y_range.seen) {
    data.ymin = y_range.low;
    data.ymax = y_range.high + 0.05f * (y_range.high - y_range.low);
  }
  if (record.NX == 1) {
    data.x_caption = record.COLUMN_TITLE[kXTitle].substr(0, 10);  // all ten characters, blanks included
    data.x_caption.resize(10, ' ');
  } else {
    data.x_caption = "N";
  }
  return data;
}

class graph_writer {
 public:
  void line(const std::string& text) { lines_.push_back(text); }
  // Adds the records of a formatted text, one line each.
  void formatted(const std::string& text) {
    std::istringstream records(text);
    for (std::string record; std::getline(records, record);) lines_.push_back(record);
  }
  void declaration(const char* default_state, const char* label) { line(CHECK_BOX_LINE(default_state, label)); }
  void if_checked(const char* label) { line(std::string("#IFCHECKED \"") + label + "\""); }
  void if_not_checked(const char* label) { line(std::string("#IF.NOT.CHECKED \"") + label + "\""); }
  void end_if() { line("#ENDIF"); }
  std::vector<std::string> take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

// One block of POINTS, ERRORBARS or CURVE: its header with the count, then
// one line per row.
enum class block_kind { kPoints, kErrorBars, kCurve };

void write_block(graph_writer& out, block_kind kind, const std::vector<plot_series>& rows) {
  const int count = static_cast<int>(rows.size());
  switch (kind) {
    case block_kind::kPoints: out.formatted(format_values(kPointsHeader, count)); break;
    case block_kind::kErrorBars: out.formatted(format_values(kErrorBarsHeader, count)); break;
    case block_kind::kCurve: out.formatted(format_values(kCurveHeader, count)); break;
  }
  for (const plot_series& row : rows) {
    if (kind == block_kind::kErrorBars) {
      out.line(format_values(kTripleLine, row.x, row.value - row.uncertainty, row.value + row.uncertainty));
    } else {
      out.line(format_values(kPairLine, row.x, row.value));
    }
  }
}

void write_crop_strip(graph_writer& out, const data_set_record& record, const plot_data& data) {
  out.declaration("CHECKED", kPositionMarkers);
  out.if_checked(kPositionMarkers);
  out.line("WINDOW x_marker y_marker ");
  out.line(" 3.75 11.8 10. 10.9");
  out.formatted(format_values(
      "('AXIS X no_numbers no_lines',/,1X,1P,2G15.5,' 0 0',/,'AXIS Y no_numbers no_lines',/,' 10.0 10.9 0 0')",
      data.xmin, data.xmax));
  for (const char* text : {"color red", "symb_size", " 0.15", "points", " 2 9"}) out.line(text);
  out.line(list_values(record.CROP_Start, 10.1f));
  out.line(list_values(record.CROP_End, 10.1f));
  for (const char* text : {"color black", "WINDOW BOX x_marker y_marker", " 3.75 11.8 3.25 10."}) out.line(text);
  out.end_if();
  out.if_not_checked(kPositionMarkers);
  out.line("WINDOW BOX ");
  out.line(" 3.75 11.8 3.25 10.");
  out.end_if();
}

// The data window's axes, the concentration axis of the given kind, and the
// x caption.
void write_axis_lines(graph_writer& out, const plot_data& data, const char* y_axis_kind) {
  out.formatted(format_values(kAxesFormat, data.xmin, data.xmax, y_axis_kind, data.ymin, data.ymax, data.x_caption));
}

void write_axes(graph_writer& out, const plot_data& data) {
  out.declaration(".NOT.CHECKED", kLogScale);
  out.if_not_checked(kLogScale);
  write_axis_lines(out, data, "NO_LOW NO_HIGH");
  out.end_if();
  out.if_checked(kLogScale);
  write_axis_lines(out, data, "LOG NO_DECADE ");
  out.end_if();
}

void write_names(graph_writer& out, const data_set_record& record) {
  out.declaration(".NOT.CHECKED", kShowFileName);
  out.if_checked(kShowFileName);
  out.formatted(format_values("('STRING RIGHT',/,' 11.8 10.5 0. 0',/,A)", trim_right(record.FILENAME)));
  out.end_if();
  out.declaration("CHECKED", kShowFileHandle);
  out.if_checked(kShowFileHandle);
  out.formatted(format_values("('STRING LEFT',/,' 3.75 10.5 0. 0',/,A)", trim_right(record.HANDLE)));
  out.end_if();
}

// A block drawn only while its option is checked, once for every series.
void write_option_blocks(graph_writer& out, const char* default_state, const char* label, block_kind kind,
                         const plot_data& data) {
  out.declaration(default_state, label);
  out.if_checked(label);
  for (const std::vector<plot_series>& rows : data.series) write_block(out, kind, rows);
  out.end_if();
}

// The rows of a series with no replicates (inserted points), drawn again in
// green.
void write_missing_marks(graph_writer& out, const std::vector<plot_series>& rows) {
  std::vector<plot_series> inserted;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(inserted),
               [](const plot_series& row) { return row.reps <= 0.0f; });
  if (inserted.empty()) return;
  out.declaration("CHECKED", kMarkMissing);
  out.if_checked(kMarkMissing);
  out.line("COLOR Green");
  out.if_checked(kShowErrorBars);
  write_block(out, block_kind::kErrorBars, inserted);
  out.end_if();
  out.if_checked(kShowDataPoints);
  write_block(out, block_kind::kPoints, inserted);
  out.end_if();
  out.line("COLOR BLACK");
  out.end_if();
}

}  // namespace

std::vector<std::string> spreadsheet_plot_lines(const data_set_record& record, const std::vector<data_point>& points) {
  const plot_data data = gather(record, points);
  graph_writer out;
  out.line("ALLOCATE");
  out.line(" 12.3 11.0");
  write_crop_strip(out, record, data);
  write_axes(out, data);
  write_names(out, record);
  write_option_blocks(out, ".NOT.CHECKED", kShowDataPoints, block_kind::kPoints, data);
  write_option_blocks(out, "CHECKED", kShowErrorBars, block_kind::kErrorBars, data);
  write_option_blocks(out, "CHECKED", kShowCurve, block_kind::kCurve, data);
  for (const std::vector<plot_series>& rows : data.series) write_missing_marks(out, rows);
  out.line("CLOSE");
  return out.take();
}

void WRITE_SPREADSHEET_PLOT(const data_set_record& record, const std::vector<data_point>& points) {
  std::string text;
  for (const std::string& line : spreadsheet_plot_lines(record, points)) text += line + "\n";
  std::string name = session_files().graphics_file;
  if (!write_file_atomically(name, text, kGraphicsFileDurability)) {
    WRITE_LOG_LINE("*** The spreadsheet's graph could not be written to " + name);
    fail_step("The spreadsheet's graph could not be written to " + name);
    return;
  }
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
  REDRAW_GRAPH();
}

}  // namespace tervalix
