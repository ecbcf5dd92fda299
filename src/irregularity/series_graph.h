// Pieces that the graphs of the irregularity analyses share: the number forms
// of their lines, the option blocks, the data blocks of a series and the
// writing of the session graphics file.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

// A graph's text as its builders write it: each line is appended with its
// line end. Kept whole unless `spill` is set: then it is handed on in pieces of
// whole lines as it grows, the last piece left for its owner.
struct graph_lines {
  static constexpr std::size_t kPieceLength = 64 * 1024;

  std::string text;
  std::function<void(std::string_view piece)> spill;

  graph_lines() = default;
  graph_lines(std::initializer_list<std::string_view> lines) { add_lines(lines); }

  void add(std::string_view line) {
    text.append(line);
    text += '\n';
    spill_if_full();
  }
  void add_lines(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) add(line);
  }
  template <class Lines>
  void add_lines(const Lines& lines) {
    for (std::string_view line : lines) add(line);
  }
  // After lines appended to the text directly.
  void spill_if_full() {
    if (spill && text.size() >= kPieceLength) {
      spill(text);
      text.clear();
    }
  }
  // Room for `length` more characters, where the text is kept whole.
  void expect_more(std::size_t length) {
    if (!spill) text.reserve(text.size() + length);
  }
};

// A value in 15 columns with 5 significant digits (1PG15.5).
std::string graph_value(double value);
// One blank, the count in 10 columns, then the style (" 1" or " 5").
std::string graph_count(int count, const char* style);
// One blank and two values, then " 0 0": an axis range.
std::string graph_range(double low, double high);

// "#IFCHECKED "label"" or "#IF.NOT.CHECKED "label"".
std::string graph_if(const std::string& label, bool checked = true);
// The declaration line of the option with its remembered state.
std::string graph_declare(const std::string& label, bool checked_by_default);

// The POINTS (X, Y), ERRORBARS (X, Y - DY, Y + DY) or CURVE (X, Y) block of
// the points that pass `take` (every point when it is empty), its count line
// before its data rows.
enum class series_block { points, error_bars, curve };
void append_series_block(graph_lines& lines, series_block block, const std::vector<data_point>& points,
                         const std::function<bool(const data_point&)>& take = {});

// The inserted points (REPS <= 0) drawn again in green as error bars and
// symbols, within their option's block; declared first when asked.
void append_missing_block(graph_lines& lines, const std::vector<data_point>& points, const std::string& label,
                          bool declare);
int inserted_points(const std::vector<data_point>& points);

// Smallest Y - DY and largest Y + DY, started from the first point's Y - DY
// and Y + DY; and the time range over several series.
struct value_range {
  float low = 0;
  float high = 0;
};
value_range concentration_range(const std::vector<data_point>& points);
value_range time_range(const std::vector<const std::vector<data_point>*>& series);

// The frame of a panel (with and without position markers), its axes in the
// linear and the logarithmic variant followed by its title lines, the file
// name and handle above it, and the POINTS, ERRORBARS and CURVE blocks of a
// series, each block within its option (declared when asked).
void append_frame(graph_lines& lines, const char* place);
void append_axis_variants(graph_lines& lines, const char* x_axis, value_range x, value_range y,
                          std::initializer_list<std::string_view> titles);
void append_name_and_handle(graph_lines& lines, const data_set_record& record, bool declare, const char* name_place,
                            const char* handle_place);
void append_data_blocks(graph_lines& lines, const std::vector<data_point>& points, bool declare);

// The data graph of the correlation and cross-ApEn drivers: series A above
// series B on a common time axis.
void two_series_data_graph(graph_lines& lines, const data_set_record& record_a, const std::vector<data_point>& a,
                           const data_set_record& record_b, const std::vector<data_point>& b);

// Replaces the session graphics file with the graph that write_graph writes
// and shows it; the text goes to the file and the viewer in pieces as it is
// written. False when the file could not be written; then the graph on show
// stays.
bool show_session_graph(const std::function<void(graph_lines&)>& write_graph);

}  // namespace tervalix
