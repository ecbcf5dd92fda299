// The Pulse2 analysis's pulse program: its command file, its run, and the
// reading back of the model, the basal concentration its listing reports,
// the method label and its per-point series.
#include "pulsedetect/pulse2/pulse2_program.h"

#include "pulsedetect/pulse_readback.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"

namespace tervalix {

namespace {

// Hands a data set to the Pulse2 program through a text command file and turns the files it leaves
// back into the record, the points and the parameters. RUN_PULSE2_PROGRAM stops at a nonzero run
// code and otherwise goes straight on to READ_PULSE2_RESULTS. That reading puts the concentration
// found in the listing into P[5], so the caller's parameters are output as well as input.
constexpr std::size_t kBasalMarkWidth = 10;

}  // namespace

std::vector<std::string> pulse2_command_lines(const pulse2_files& files, const pulse2_parameters& parameters) {
  std::vector<std::string> lines{trim_right(files.data_file), trim_right(files.listing), trim_right(files.o1_file),
                                 trim_right(files.answer_file)};
  // With the four names before and the flag after, this makes eleven lines. They carry no labels,
  // so their position alone tells them apart.
  for (float value : parameters.P) lines.push_back(format_values("(1P,G15.5)", value));
  lines.push_back(format_values("(1X,I10)", parameters.variable_baseline));
  return lines;
}

std::string pulse2_method_label(const pulse2_parameters& parameters) {
  std::string label = "PULSE2";
  for (float value : parameters.P) append_label_word(label, label_value_text(value));
  // Only the value 1 gives VARIABLE; any other flag gives FIXED.
  append_label_word(label, parameters.variable_baseline == 1 ? "VARIABLE" : "FIXED");
  return label;
}

// A later "BASE-CONC." line overwrites an earlier one, and when there is none before "Located" the
// caller's value stays.
bool read_basal_concentration(const std::string& listing, float& basal_concentration) {
  std::vector<std::string> lines;
  if (!read_file_lines(listing, lines)) return false;
  for (const std::string& line : lines) {
    std::string head = line.substr(0, std::min(line.size(), kListingScanWidth));
    if (head.find("BASE-CONC.") != std::string::npos) {
      // The mark is itself ten characters long: "BASE-CONC.  2.5" leaves "  2.5" to be read, and a
      // head of ten characters or fewer leaves nothing.
      std::string rest = head.size() > kBasalMarkWidth ? head.substr(kBasalMarkWidth) : std::string();
      if (!next_real(rest, basal_concentration)) basal_concentration = 0.0f;
      continue;
    }
    if (head.find("Located") != std::string::npos) return true;
  }
  return false;
}

int READ_PULSE2_RESULTS(analysis_context& context, const pulse2_files& files, int& pulse_count,
                        std::span<data_point> points, data_set_record& record, pulse2_parameters& parameters,
                        std::vector<double>& left_out) {
  // The shape follows from the parameter P[1], not from the answer file, so it can be set before
  // the values are read.
  set_model_shape(record, has_second_half_life(parameters.P[1]));
  int count = 0;
  std::vector<double> beyond;
  if (!read_answer_values(context, files.answer_file, record, count, beyond)) return 1;
  if (!set_pulse_count(context, record, count, pulse_count)) return 1;
  left_out = pulses_beyond_table(record, beyond);
  // Has to come before the label is built, because the label prints P[5] as reported by the
  // listing.
  if (!read_basal_concentration(files.listing, parameters.P[5])) {
    context.log("THE PULSE2 LISTING HOLDS NO LINE \"Located\"");
    return 1;
  }
  record.FILESUBTYPE = pulse2_method_label(parameters);
  std::vector<double> series;
  if (!read_o1_values(files.o1_file, points.size(), series)) {
    context.log("THE O1 FILE DOES NOT HOLD A VALUE FOR EVERY POINT");
    return 1;
  }
  // Reached only after the series was read for the full point count, so a short O1 file leaves
  // every FX3 as it was.
  for (std::size_t i = 0; i < points.size(); ++i) points[i].FX3 = static_cast<float>(series[i]);
  return model_curves(points, record);
}

int RUN_PULSE2_PROGRAM(analysis_context& context, const pulse2_files& files, int& pulse_count,
                       std::span<data_point> points, data_set_record& record, pulse2_parameters& parameters,
                       std::vector<double>& left_out) {
  if (const int run = run_pulse_program(context, context.system_folder() + "pulse2", files.command_file, "",
                                        {files.listing, files.o1_file, files.answer_file})) {
    return run;
  }
  return READ_PULSE2_RESULTS(context, files, pulse_count, points, record, parameters, left_out);
}

}  // namespace tervalix
