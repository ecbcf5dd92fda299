// Shared line forms and blocks of the irregularity analyses' graphs, and the
// one place where they replace the session graphics file and show it.
#include "irregularity/series_graph.h"

#include <algorithm>

#include "graphics/graph_options.h"
#include "graphics/grf_viewer.h"
#include "platform/files.h"
#include "session/edit_format.h"
#include "session/session_files.h"

namespace tervalix {

std::string graph_value(double value) { return format_values("(1PG15.5)", value); }

std::string graph_count(int count, const char* style) { return " " + format_values("(I10)", count) + style; }

std::string graph_range(double low, double high) { return " " + graph_value(low) + graph_value(high) + " 0 0"; }

std::string graph_if(const std::string& label, bool checked) {
  return std::string(checked ? "#IFCHECKED \"" : "#IF.NOT.CHECKED \"") + label + "\"";
}

std::string graph_declare(const std::string& label, bool checked_by_default) {
  return CHECK_BOX_LINE(checked_by_default ? "CHECKED" : ".NOT.CHECKED", label);
}

void append_series_block(graph_lines& lines, series_block block, const std::vector<data_point>& points,
                         const std::function<bool(const data_point&)>& take) {
  graph_lines rows;
  for (const data_point& p : points) {
    if (take && !take(p)) continue;
    if (block == series_block::error_bars) {
      rows.push_back(" " + graph_value(p.X) + graph_value(p.Y - p.DY) + graph_value(p.Y + p.DY));
    } else {
      rows.push_back(" " + graph_value(p.X) + graph_value(p.Y));
    }
  }
  const char* command = block == series_block::points ? "POINTS" : block == series_block::error_bars ? "ERRORBARS" : "CURVE";
  lines.push_back(command);
  lines.push_back(graph_count(static_cast<int>(rows.size()), block == series_block::points ? " 5" : " 1"));
  lines.insert(lines.end(), rows.begin(), rows.end());
}

int inserted_points(const std::vector<data_point>& points) {
  return static_cast<int>(std::count_if(points.begin(), points.end(), [](const data_point& p) { return p.REPS <= 0; }));
}

void append_missing_block(graph_lines& lines, const std::vector<data_point>& points, const std::string& label,
                          bool declare) {
  if (inserted_points(points) == 0) return;
  const auto inserted = [](const data_point& p) { return p.REPS <= 0; };
  if (declare) lines.push_back(graph_declare(label, true));
  lines.push_back(graph_if(label));
  lines.push_back("COLOR Green");
  lines.push_back(graph_if("Show Error Bars"));
  append_series_block(lines, series_block::error_bars, points, inserted);
  lines.push_back("#ENDIF");
  lines.push_back(graph_if("Show Data Points"));
  append_series_block(lines, series_block::points, points, inserted);
  lines.push_back("#ENDIF");
  lines.push_back("COLOR BLACK");
  lines.push_back("#ENDIF");
}

value_range concentration_range(const std::vector<data_point>& points) {
  value_range range;
  if (points.empty()) return range;
  range.low = range.high = points.front().Y;
  for (const data_point& p : points) {
    range.low = std::min(range.low, p.Y - p.DY);
    range.high = std::max(range.high, p.Y + p.DY);
  }
  return range;
}

value_range time_range(const std::vector<const std::vector<data_point>*>& series) {
  value_range range;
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

std::string graph_text(const graph_lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool show_session_graph(const graph_lines& lines) {
  std::string name = session_files().graphics_file;
  if (!write_file_atomically(name, graph_text(lines))) return false;
  int failed = 0;
  SHOW_GRF_FILE(name, failed);
  return true;
}

}  // namespace tervalix
