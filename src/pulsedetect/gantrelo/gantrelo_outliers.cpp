// The Gantrelo outlier test, in single precision: the elimination t-score of
// every step between successive samples, the falls beyond the critical score,
// and the classification of each fall as a low point or a high point.
#include "pulsedetect/gantrelo/gantrelo_outliers.h"

#include <cmath>

#include "graphics/graph_options.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/ln2_constants.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// Point j of the series, numbered from 1.
struct series {
  std::span<const data_point> points;
  const data_point& operator()(int j) const { return points[static_cast<std::size_t>(j - 1)]; }
  int n() const { return static_cast<int>(points.size()); }
};

// Weight of a point: REPS - 1 for more than one replicate, else REPS itself.
float weight(const data_point& point) { return static_cast<float>(point.REPS > 1 ? point.REPS - 1 : point.REPS); }

// The elimination t-score of the step from a to b: positive when Y(b) lies
// below what half-life H leaves of Y(a).
float elimination_t(const series& s, int a, int b, float H) {
  const data_point& pa = s(a);
  const data_point& pb = s(b);
  float m = weight(pa) + weight(pb);
  if (m <= 0.0f) m = 1.0f;
  const float pooled = std::sqrt(std::fabs(weight(pa) * pa.DY * pa.DY + weight(pb) * pb.DY * pb.DY) / m);
  const float expected = pa.Y * std::exp(-kLn2Single * (pb.X - pa.X) / H);
  return (expected - pb.Y) / pooled;
}


void add_markers(std::vector<std::string>& graph, const series& s, const std::vector<int>& list) {
  append_records(graph, format_values("(A,:,/,1X,I5,1X,A)", std::string("POINTS"), static_cast<int>(list.size()),
                                 std::string(" 3")));
  for (int j : list) append_records(graph, format_values("(1X,1P,2G15.5)", s(j).X, s(j).Y));
}

void add_point_list(std::vector<std::string>& listing, const char* format, const std::vector<int>& list) {
  std::vector<FormatValue> values{static_cast<int>(list.size())};
  for (int j : list) values.emplace_back(j);
  append_records(listing, edit_format(format, values));
}

}  // namespace

outlier_result find_gantrelo_outliers(std::span<const data_point> points, float H, float T) {
  const series s{points};
  const int n = s.n();
  outlier_result result;
  for (int i = 2; i <= n; ++i) {
    if (elimination_t(s, i - 1, i, H) > T) result.questionable.push_back(i);
  }
  for (int& entry : result.questionable) {
    const int i = entry;
    if (i == n) continue;  // a fall into the last point is never classified
    if (!(elimination_t(s, i - 1, i + 1, H) > T) && s(i).Y < (s(i - 1).Y + s(i + 1).Y) / 2.0f) {
      result.probable.push_back(i);
    } else if (i > 2 && !(elimination_t(s, i - 2, i, H) > T) && s(i - 1).Y > (s(i - 2).Y + s(i).Y) / 2.0f) {
      result.probable.push_back(i - 1);
      entry = i - 1;
    }
  }
  return result;
}

outlier_result GANTRELO_OUTLIERS_PLOT(std::span<const data_point> points, float H, float T,
                                      std::vector<std::string>& graph, std::vector<std::string>* listing) {
  const series s{points};
  outlier_result result = find_gantrelo_outliers(points, H, T);
  if (result.questionable.empty()) return result;
  graph.push_back(CHECK_BOX_LINE("CHECKED", "Show Outliers"));
  graph.insert(graph.end(), {"#IFCHECKED \"Show Outliers\"", "SYMB_SIZE", " 0.15", "COLOR YELLOW"});
  add_markers(graph, s, result.questionable);
  if (!result.probable.empty()) {
    graph.push_back("COLOR RED");
    add_markers(graph, s, result.probable);
  }
  graph.insert(graph.end(), {"SYMB_SIZE", " 0.10", "#ENDIF", "COLOR BLACK"});
  if (!listing) return result;
  listing->push_back(list_values(std::string("Outlier were tested with a Half-Life of "), H));
  listing->push_back(list_values(std::string(" and a critical T-score of "), T));
  add_point_list(*listing, "(2X,I5,' Questionable Outliers Near Point numbers:',/,(5X,I10))", result.questionable);
  if (result.probable.empty()) {
    listing->push_back("No Probable Outliers Were Found.");
  } else {
    add_point_list(*listing, "(2X,I5,' Probable Outliers Near Point numbers:',/,(5X,I10))", result.probable);
  }
  return result;
}

}  // namespace tervalix
