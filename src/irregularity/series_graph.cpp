// Shared line forms and blocks of the irregularity analyses' graphs, and the
// one place where they replace the session graphics file and show it.
#include "irregularity/series_graph.h"

#include <algorithm>

#include "graphics/graph_options.h"
#include "graphics/graph_text.h"
#include "graphics/grf_viewer.h"
#include "graphics/plot_symbols.h"
#include "platform/files.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"

namespace tervalix {

// Builds the text of the analyses' graphs line by line and sends it to the session graphics file
// and the viewer. The small functions return single lines; the append functions put whole blocks
// into a graph_lines. Options are tied together by label alone: one line declares an option, and
// later #IFCHECKED or #IF.NOT.CHECKED lines with the same words, closed by #ENDIF, choose what is
// drawn, so a label must be spelled alike wherever it stands. show_session_graph runs a builder
// while its text flows out in pieces.
std::string graph_value(double value) { return format_values("(1PG15.5)", value); }

std::string graph_count(int count, const char* style) { return " " + format_values("(I10)", count) + style; }

std::string graph_range(double low, double high) { return " " + graph_value(low) + graph_value(high) + " 0 0"; }

std::string graph_if(const std::string& label, bool checked) {
  return std::string(checked ? "#IFCHECKED \"" : "#IF.NOT.CHECKED \"") + label + "\"";
}

std::string graph_declare(const std::string& label, bool checked_by_default) {
  return CHECK_BOX_LINE(checked_by_default ? "CHECKED" : ".NOT.CHECKED", label);
}

namespace {

// The length of a data row with its line end: a blank and graph_value's
// fields.
std::size_t row_length(series_block block) { return block == series_block::error_bars ? 47 : 32; }

}  // namespace

// The count line comes before the rows, so the points are walked twice, once to count and once to
// write. take must answer alike both times, or the count would not agree with the rows that
// follow.
void append_series_block(graph_lines& lines, series_block block, const std::vector<data_point>& points,
                         const std::function<bool(const data_point&)>& take) {
  const char* command = block == series_block::points ? "POINTS" : block == series_block::error_bars ? "ERRORBARS" : "CURVE";
  const char* style = block == series_block::points ? " 5" : " 1";
  // Data-point symbols at the size that shows on screen, and the default after them.
  if (block == series_block::points) lines.add_lines(kDataSymbolSizeLines);
  lines.add(command);
  const auto count = take ? std::count_if(points.begin(), points.end(), take) : std::ssize(points);
  lines.add(graph_count(static_cast<int>(count), style));
  for (const data_point& p : points) {
    if (take && !take(p)) continue;
    const double x = p.X;
    if (block == series_block::error_bars)
      append_format_values(lines.text, "(1X,1P,3G15.5)", x, double{p.Y - p.DY}, double{p.Y + p.DY});
    else
      append_format_values(lines.text, "(1X,1P,2G15.5)", x, double{p.Y});
    // The row was appended to the text directly, past add, so its line end and the check for a
    // full piece are made here. The check comes after the line end because a piece must hold whole
    // lines.
    lines.text += '\n';
    lines.spill_if_full();
  }
  if (block == series_block::points) lines.add_lines(kDefaultSymbolSizeLines);
}

int inserted_points(const std::vector<data_point>& points) {
  return static_cast<int>(std::count_if(points.begin(), points.end(), [](const data_point& p) { return p.REPS <= 0; }));
}

void append_missing_block(graph_lines& lines, const std::vector<data_point>& points, const std::string& label,
                          bool declare) {
  if (inserted_points(points) == 0) return;
  const auto inserted = [](const data_point& p) { return p.REPS <= 0; };
  if (declare) lines.add(graph_declare(label, true));
  // The bars need two options at once, the block's own and Show Error Bars; the symbols below
  // likewise need Show Data Points. The colour is set within the outer option and put back to
  // black before that option ends.
  lines.add_lines({graph_if(label), "COLOR Green", graph_if("Show Error Bars")});
  append_series_block(lines, series_block::error_bars, points, inserted);
  lines.add_lines({"#ENDIF", graph_if("Show Data Points")});
  append_series_block(lines, series_block::points, points, inserted);
  lines.add_lines({"#ENDIF", "COLOR BLACK", "#ENDIF"});
}

value_range concentration_range(const std::vector<data_point>& points) {
  value_range range;
  if (points.empty()) return range;
  // Starting from a real value keeps the 0 of an empty range out of the result. Points of 2 with
  // DY 0.5 and 5 with DY 1 give 1.5 to 6.
  range.low = range.high = points.front().Y;
  for (const data_point& p : points) {
    range.low = std::min(range.low, p.Y - p.DY);
    range.high = std::max(range.high, p.Y + p.DY);
  }
  return range;
}

value_range time_range(const std::vector<const std::vector<data_point>*>& series) {
  value_range range;
  // One flag serves all the series, so an empty one adds nothing and the first point found sets
  // both ends. Without it the initial 0 would become the low end of times such as 480 to 960.
  bool first = true;
  for (const std::vector<data_point>* points : series) {
    for (const data_point& p : *points) {
      range.low = first ? p.X : std::min(range.low, p.X);
      range.high = first ? p.X : std::max(range.high, p.X);
      first = false;
    }
  }
  return range;
}

namespace {

void append_axes(graph_lines& lines, const char* x_axis, value_range x, value_range y, const char* y_words,
                 std::initializer_list<std::string_view> titles) {
  lines.add_lines({x_axis, graph_range(x.low, x.high), std::string("AXIS Y  ") + y_words, graph_range(y.low, y.high)});
  lines.add_lines(titles);
}

// Both variants of a panel's axes, linear and logarithmic.

}  // namespace

void append_axis_variants(graph_lines& lines, const char* x_axis, value_range x, value_range y,
                          std::initializer_list<std::string_view> titles) {
  // The two variants carry the same ranges and titles under opposite tests of one option, so one
  // of them is in force whatever its state.
  lines.add(graph_if("Log Concentration Scale", false));
  append_axes(lines, x_axis, x, y, "NO_LOW NO_HIGH", titles);
  lines.add_lines({"#ENDIF", graph_if("Log Concentration Scale")});
  append_axes(lines, x_axis, x, y, "LOG NO_DECADE ", titles);
  lines.add("#ENDIF");
}

void append_frame(graph_lines& lines, const char* place) {
  lines.add_lines({graph_if("Position Markers"), "WINDOW BOX x_marker y_marker", place, "#ENDIF",
                   graph_if("Position Markers", false), "WINDOW BOX ", place, "#ENDIF"});
}

void append_name_and_handle(graph_lines& lines, const data_set_record& record, bool declare, const char* name_place,
                            const char* handle_place) {
  if (declare) lines.add(graph_declare("Show File Name", false));
  lines.add_lines(
      {graph_if("Show File Name"), "STRING RIGHT", name_place, graph_text_line(trim_right(record.FILENAME)), "#ENDIF"});
  if (declare) lines.add(graph_declare("Show File Handle", true));
  lines.add_lines(
      {graph_if("Show File Handle"), "STRING LEFT", handle_place, graph_text_line(trim_right(record.HANDLE)),
       "#ENDIF"});
}

void append_data_blocks(graph_lines& lines, const std::vector<data_point>& points, bool declare) {
  const std::pair<const char*, series_block> blocks[] = {{"Show Data Points", series_block::points},
                                                         {"Show Error Bars", series_block::error_bars},
                                                         {"Show Connecting Curve", series_block::curve}};
  // Room for the rows of these blocks, those of the inserted points' block
  // and the lines around them, so that the text grows once.
  const std::size_t bar_and_point = row_length(series_block::error_bars) + row_length(series_block::points);
  const auto inserted = static_cast<std::size_t>(inserted_points(points));
  // For 100 points, 3 of them inserted, this is 100 * (79 + 32) + 3 * 79 + 4096 = 15433
  // characters. Where the text is spilled in pieces, expect_more reserves nothing.
  lines.expect_more(points.size() * (bar_and_point + row_length(series_block::curve)) + inserted * bar_and_point + 4096);
  for (const auto& [label, block] : blocks) {
    if (declare) lines.add(graph_declare(label, block != series_block::points));
    lines.add(graph_if(label));
    append_series_block(lines, block, points);
    lines.add("#ENDIF");
  }
}

void two_series_data_graph(graph_lines& lines, const data_set_record& record_a, const std::vector<data_point>& a,
                           const data_set_record& record_b, const std::vector<data_point>& b) {
  // One time range serves both panels, which also share the extent 6.5 to 13., so equal times
  // stand one above the other. Each panel has its own concentration range.
  const value_range x = time_range({&a, &b});
  lines.add_lines({"ALLOCATE", " 13.3 11.0", graph_declare("Position Markers", true)});
  append_frame(lines, " 6.5 13. 6. 10.25");
  lines.add(graph_declare("Log Concentration Scale", false));
  append_axis_variants(lines, "AXIS X no_numbers", x, concentration_range(a), {"STRING", " 5.6 8.125 0. 0", "A"});
  append_name_and_handle(lines, record_a, true, " 12.8 10.5 0. 0", " 6.6 10.5 0. 0");
  append_data_blocks(lines, a, true);
  append_missing_block(lines, a, "Show Missing Values", true);
  // The lower panel repeats the upper one 5 units down, 10.5 becoming 5.5 and 8.125 becoming
  // 3.125, so a shift of one panel must reach its frame, titles and names together.
  append_frame(lines, " 6.5 13. 1. 5.25");
  append_axis_variants(lines, "AXIS X NO_LOW NO_HIGH", x, concentration_range(b),
                       {"STRING", " 5.6 3.125 0. 0", "B", "STRING", " 9.75 0.4 0 0", "TIME"});
  append_name_and_handle(lines, record_b, false, " 12.8 5.5 0. 0", " 6.6 5.5  0. 0");
  append_data_blocks(lines, b, false);
  append_missing_block(lines, b, "Show Missing Values", false);
  lines.add("CLOSE");
}

bool show_session_graph(const std::function<void(graph_lines&)>& write_graph) {
  const std::string& name = session_files().graphics_file;
  atomic_file_writer file(name, kGraphicsFileDurability);
  graph_loading loading;
  graph_lines lines;
  // The hook is set before the builder runs, so text leaves whenever it reaches kPieceLength. It
  // refers to file and loading, which are declared before lines and so outlive it.
  lines.spill = [&](std::string_view piece) {
    file.append(piece);
    loading.take(piece);
  };
  write_graph(lines);
  // Hands on the remainder that spill_if_full left behind; without this call the end of the graph
  // would be missing from both the file and the viewer.
  lines.spill(lines.text);
  // The viewer turns to the new graph only after the commit, so a failed write returns with the
  // old graph still on show.
  if (!file.commit()) return false;
  show_loaded_graph(name, loading);
  return true;
}

}  // namespace tervalix
