// Cross-approximate entropy texts: log and listing headings, result lines and
// the hits summary with its graph.
#include "irregularity/xapen/xapen_report.h"

#include <algorithm>

#include "irregularity/correlation/correlation_report.h"
#include "resources/dialog_fields.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

std::string value_text(double value) { return trim(format_values("(1P,G15.5)", value)); }

std::string r_text(double r) {
  std::string text = trim(format_values("(1P,G15.3)", r));
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

// The range of lags with any hit; every lag -n .. n when there is none.
std::pair<int, int> lag_range(const xapen_hits& hits, int n) {
  // Both ends start outside the lags and crossed, so low > high still holds after the loop only if
  // no hit moved them. With n = 3 they start at 4 and -4: hits at lags -1 and 2 alone give -1 ..
  // 2, no hits give -3 .. 3.
  int low = n + 1;
  int high = -n - 1;
  for (int lag = -n; lag <= n; ++lag) {
    for (const std::vector<int>& column : hits) {
      // A column needs 2n + 1 counts, with lag -n at element 0 and lag 0 at element n.
      if (column[lag + n] == 0) continue;
      low = std::min(low, lag);
      high = std::max(high, lag);
    }
  }
  return low > high ? std::pair{-n, n} : std::pair{low, high};
}

}  // namespace

std::vector<std::string> xapen_log_heading(const std::string& file_a, const std::string& file_b, double r, int cycles) {
  return {"",
          "XApEn Analysis",
          " A-series=" + trim_right(file_a),
          " B-series=" + trim_right(file_b),
          " R = " + trim(format_values("(1PG15.3)", r)) + " * SD",
          " MC Cycles = " + trim(format_values("(I10)", cycles))};
}

std::vector<std::string> xapen_listing_heading(const std::string& file_a, const std::string& file_b, double r,
                                               int cycles) {
  return {"XApEn Calculation",
          "   " + trim_right(file_a) + "  vs.",
          "   " + trim_right(file_b),
          " ",
          format_values("(3X,'R = ',1P,G15.3,' SD')", r),
          format_values("(3X,'MC Cycles = ',I8)", cycles),
          " "};
}

// The entries come in a fixed order: data, noise, random and ratio for template length 1, the
// blank line, then the same four for length 2. Index m of the results belongs to length m + 1, so
// r = 0.2 and n = 100 start the first line with XApEn(1,0.2,100).
std::vector<xapen_line> xapen_result_lines(double r, int n, const xapen_results& results) {
  const std::string tail = r_text(r) + "," + trim(format_values("(I10)", n)) + ") = ";
  std::vector<xapen_line> lines;
  for (int m = 0; m < 2; ++m) {
    const std::string length = std::to_string(m + 1) + ",";
    namespace line = ui::cross_approximate_entropy;
    const int fields[4] = {m == 0 ? line::kXapenM1 : line::kXapenM2, m == 0 ? line::kNoiseM1 : line::kNoiseM2,
                           m == 0 ? line::kRandomM1 : line::kRandomM2, m == 0 ? line::kRatioM1 : line::kRatioM2};
    lines.push_back({fields[0], " XApEn(" + length + tail + value_text(results.data[m])});
    // Without surrogates the text is empty but its entry is still added, so the order and number
    // of entries stay the same.
    const auto statistic = [&](const char* label, double value, double spread) {
      return results.surrogates ? std::string(label) + length + tail + value_text(value) + " +/ " + value_text(spread)
                                : std::string();
    };
    lines.push_back({fields[1], statistic(" +Noise XApEn(", results.noise_mean[m], results.noise_sd[m])});
    lines.push_back({fields[2], statistic(" Random XApEn(", results.random_mean[m], results.random_sd[m])});
    lines.push_back({fields[3], statistic(" Ratio XApEn(", results.ratio[m], results.ratio_sd[m])});
    if (m == 0) lines.push_back({0, " "});
  }
  return lines;
}

std::vector<std::string> xapen_hits_log_lines(const xapen_hits& hits, int n) {
  std::vector<std::string> lines{"", "", " Summary of \"Hits\"",
                                 trim_right(format_values("(T8,' Lag',T19,'m=0',T29,'m=1',T39,'m=2')"))};
  const auto [low, high] = lag_range(hits, n);
  for (int lag = low; lag <= high; ++lag) {
    // The fields end at columns 11, 21, 31 and 41, where the tabbed labels of the heading end too;
    // widths and tab stops must change together.
    lines.push_back(format_values("(1X,4I10)", lag, hits[0][lag + n], hits[1][lag + n], hits[2][lag + n]));
  }
  return lines;
}

void xapen_hits_graph(graph_lines& lines, const xapen_hits& hits, int n, float dt) {
  const auto [low, high] = lag_range(hits, n);
  struct panel {
    int column;
    const char* place;
    const char* x_axis;
    const char* label_place;
    const char* label;
  };
  // The panels are listed from the bottom up: their vertical bounds meet at 4.8 and 8.4 and their
  // sides agree, so the numbers and title under the m = 2 panel serve all three.
  const panel panels[] = {{2, "  7.0 15.6 1.2 4.8", "AXIS X NO_LOW NO_HIGH", " 5.6 3.125 90. 0", "m = 2"},
                          {1, " 7. 15.6 4.8 8.4", "AXIS X no_numbers", " 5.6 6.6 90. 0", "m = 1"},
                          {0, " 7. 15.6 8.4 12.", "AXIS X no_numbers", " 5.6 10.2 90. 0", "m = 0"}};
  lines.add_lines({"ALLOCATE", " 15.7 12.1"});
  for (const panel& p : panels) {
    const std::vector<int>& column = hits[p.column];
    // Each panel is scaled to its own largest count, so heights do not compare between panels.
    float largest = 0;
    for (int lag = low; lag <= high; ++lag) largest = std::max(largest, static_cast<float>(column[lag + n]));
    lines.add_lines({"WINDOW BOX x_marker y_marker", p.place, p.x_axis,
                     format_values("(1X,1P,2G15.5)", static_cast<float>(low) * dt, static_cast<float>(high) * dt) +
                         " 0 0",
                     "AXIS Y  NO_LOW NO_HIGH", format_values("(1X,' 0. ',1P,G15.5,' 0 0')", largest),
                     "STRING", p.label_place, p.label});
    if (p.column == 2) lines.add_lines({"STRING", " 11.3 0.4 0 0", "TIME BETWEEN MATCHES"});
    // The count has to equal the number of points the loop below writes: lags -1 .. 2 give 4, lags
    // without hits included.
    lines.add_lines({"CURVE ", count_field(high - low + 1, 4) + "  1"});
    float lag = static_cast<float>(low);
    for (int k = low; k <= high; ++k, lag += 1.0f) {
      lines.add(format_values("(1X,1P,2G15.5)", lag * dt, static_cast<float>(column[k + n])));
    }
  }
  lines.add("CLOSE");
}

}  // namespace tervalix
