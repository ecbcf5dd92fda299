// What a Gantrelo Calculate writes beside the cluster listing and the answer
// file: the results block and the method label.
#include "pulsedetect/gantrelo/gantrelo_report.h"

#include "graphics/graph_options.h"
#include "graphics/graph_text.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

// Turns the settings and pulse marks of a calculation into text for the session graph. The label
// joins the settings with spaces; the driver keeps it in FILESUBTYPE and hands it back to be split
// into words. The driver puts the curve first, then any outlier markers, then the parameter text,
// whose CLOSE ends the block.
std::string gantrelo_method_label(const gantrelo_parameters& p) {
  std::string label = "GANTRELO";
  for (const std::string& value :
       {INTEGER_TO_TEXT(p.points_for_peak), INTEGER_TO_TEXT(p.points_for_nadir), REAL_TO_TEXT(p.t_up),
        REAL_TO_TEXT(p.t_down), REAL_TO_TEXT(p.minimum_peak), REAL_TO_TEXT(p.half_life), REAL_TO_TEXT(p.outlier_t)}) {
    label += " " + trim(value);
  }
  return label.substr(0, 80);
}

std::vector<std::string> gantrelo_results_curve(std::span<const data_point> points, float lo, float hi) {
  std::vector<std::string> lines{CHECK_BOX_LINE("CHECKED", "Show Gantrelo Results"),
                                 "#IFCHECKED \"Show Gantrelo Results\""};
  std::vector<FormatValue> values{static_cast<int>(points.size())};
  for (const data_point& p : points) {
    // With lo 20 and hi 120, a point outside pulses is drawn at 114 and one inside at 118.
    const float mark = lo + 0.94f * (hi - lo) + 0.04f * (hi - lo) * p.FX3;
    values.insert(values.end(), {p.X, mark});
  }
  // The count must lead the values: I10 takes it, and the last group repeats for each pair.
  append_records(lines, edit_format("('CURVE',/,1X,I10,' 1',/,(1X,1P,2G15.5))", values));
  lines.push_back("#ENDIF");
  return lines;
}

std::vector<std::string> gantrelo_parameter_text(const std::string& method_label) {
  std::vector<std::string> lines{CHECK_BOX_LINE("CHECKED", "Show Parameters"), "#IFCHECKED \"Show Parameters\""};
  std::string words = method_label.substr(0, 80);
  float y = 10.25f;
  for (std::string word; next_word(words, word);) {
    append_records(lines, format_values("('STRING LEFT',/,' 0.10 ',1P,G15.5,' 0. 0',/,A)", y, graph_text_line(word)));
    y -= 0.5f;
    // From 10.25 down in steps of 0.5, the last word fits at 0.75, so at most 20 are drawn.
    if (y <= 0.5f) break;
  }
  lines.insert(lines.end(), {"#ENDIF", "CLOSE"});
  return lines;
}

}  // namespace tervalix
