// What a Gantrelo Calculate writes beside the cluster listing: the answer
// file, the results block and the method label.
#include "pulsedetect/gantrelo/gantrelo_report.h"

#include <cmath>

#include "graphics/graph_options.h"
#include "graphics/graph_text.h"
#include "model/core/pulse_model.h"
#include "session/core/edit_format.h"
#include "session/core/number_reader.h"
#include "session/core/number_text.h"
#include "session/core/text_utils.h"

namespace tervalix {

namespace {

constexpr const char* kAnswerLine = "(1X,1P,G20.10,2X,'N',2X,A,:,'-',I3.3)";

}  // namespace

std::string gantrelo_method_label(const gantrelo_parameters& p) {
  std::string label = "GANTRELO";
  for (const std::string& value :
       {INTEGER_TO_TEXT(p.points_for_peak), INTEGER_TO_TEXT(p.points_for_nadir), REAL_TO_TEXT(p.t_up),
        REAL_TO_TEXT(p.t_down), REAL_TO_TEXT(p.minimum_peak), REAL_TO_TEXT(p.half_life), REAL_TO_TEXT(p.outlier_t)}) {
    label += " " + trim(value);
  }
  return label.substr(0, 80);
}

std::vector<std::string> gantrelo_answer_lines(const data_set_record& record) {
  pulse_model_layout layout;
  read_pulse_model_layout(record, layout);
  const const_pulse_model_view model(record);
  std::vector<std::string> lines{format_values(kAnswerLine, model.basal(), std::string("BASAL SEC.")),
                                 format_values(kAnswerLine, model.start_concentration(), std::string("CONC(T=0)")),
                                 format_values(kAnswerLine, model.SD(), std::string("SEC. SD.")),
                                 format_values(kAnswerLine, record.ANSWER(layout.kHL), std::string("HALF-LIFE(1)"))};
  for (int p = 1; p <= layout.nPk; ++p) {
    lines.push_back(format_values(kAnswerLine, record.ANSWER(layout.position_index(p)), std::string("POSITION"), p));
    lines.push_back(
        format_values(kAnswerLine, record.ANSWER(layout.log_height_index(p)), std::string("LogHeight"), p));
  }
  return lines;
}

std::vector<std::string> gantrelo_results_curve(std::span<const data_point> points, float lo, float hi) {
  std::vector<std::string> lines{CHECK_BOX_LINE("CHECKED", "Show Gantrelo Results"),
                                 "#IFCHECKED \"Show Gantrelo Results\""};
  std::vector<FormatValue> values{static_cast<int>(points.size())};
  for (const data_point& p : points) {
    const float mark = lo + 0.94f * (hi - lo) + 0.04f * (hi - lo) * p.FX3;
    values.insert(values.end(), {p.X, mark});
  }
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
    if (y <= 0.5f) break;
  }
  lines.insert(lines.end(), {"#ENDIF", "CLOSE"});
  return lines;
}

}  // namespace tervalix
