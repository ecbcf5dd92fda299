// Graph lines shared by the data panels of the cosine and periodic graphs.
#include "rhythm/series_graph_lines.h"

#include <algorithm>

#include "graphics/graph_text.h"
#include "model/fit_results_graph_lines.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

// Appends captions and point markers to a graph text the caller has begun, wrapping them in option
// blocks so that the viewer's choices decide what shows. Each block or check opened here is closed
// by its own put_end_if, in nested order. The markers are counted before anything is written,
// because the counts come ahead of the rows; the count and both loops must therefore keep the same
// test on REPS.
void put_name_captions(std::string& graph, const data_set_record& record, const std::string& handle_place) {
  put_option_block(graph, ".NOT.CHECKED", "Show File Name");
  put_line(graph, "STRING RIGHT");
  put_line(graph, " 13.8 10.5 0. 0");
  put_line(graph, graph_text_line(trim_right(record.FILENAME)));
  put_end_if(graph);
  put_option_block(graph, "CHECKED", "Show File Handle");
  put_line(graph, "STRING LEFT");
  put_line(graph, handle_place);
  put_line(graph, graph_text_line(trim_right(record.HANDLE)));
  put_end_if(graph);
}

void put_inserted_point_markers(std::string& graph, std::span<const data_point> points, const std::string& label) {
  const int m = static_cast<int>(std::count_if(points.begin(), points.end(), [](const data_point& p) { return p.REPS <= 0; }));
  if (m == 0) return;
  put_option_block(graph, "CHECKED", label);
  put_line(graph, "COLOR Green");
  put_if_checked(graph, "Show Error Bars");
  put_line(graph, "ERRORBARS");
  put_count_line(graph, m, "1");
  for (const data_point& p : points) {
    // The bar reaches DY to both sides of Y: 10 with a DY of 2 runs from 8 to 12.
    if (p.REPS <= 0) put_triple_line(graph, p.X, p.Y - p.DY, p.Y + p.DY);
  }
  put_end_if(graph);
  put_if_checked(graph, "Show Data Points");
  put_data_points_block(graph, m, [&] {
    for (const data_point& p : points) {
      if (p.REPS <= 0) put_pair_line(graph, p.X, p.Y);
    }
  });
  put_end_if(graph);
  // Black is restored inside the outer block, so the green and its undoing are taken or skipped
  // together.
  put_line(graph, "COLOR BLACK");
  put_end_if(graph);
}

}  // namespace tervalix
