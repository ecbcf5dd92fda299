// The Pulse analysis's pulse program: the command file it is given, its run,
// the reading back of the model, the nadir count of its listing, the method
// label and its secretion estimate; and the basal secretion estimate that
// lowers the pulses of a run by the secretion the model does not explain.
#include "pulsedetect/pulse/pulse_program.h"

#include <cmath>

#include "model/core/answer_file.h"
#include "model/core/pulse_model.h"
#include "pulsedetect/pulse_frame.h"
#include "pulsedetect/pulse_readback.h"
#include "numeric_text/edit_format.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"
#include "session/session_files.h"

namespace tervalix {

namespace {

constexpr int kWindowRow = 8;  // Derivative Window Size, a whole number in the label

float P_of(const pulse_parameters& P, int i) { return P[static_cast<std::size_t>(i - 1)]; }

// The window size as the label shows it: the value plus 0.1, cut before the
// decimal point.
std::string window_size_text(float size) {
  const std::string text = label_value_text(size + 0.1f);
  return text.substr(0, text.find('.'));
}

}  // namespace

std::vector<std::string> pulse_command_lines(const pulse_files& files, const pulse_parameters& P) {
  std::vector<std::string> lines{trim_right(files.data_file), trim_right(files.listing), trim_right(files.o1_file),
                                 trim_right(files.answer_file), trim_right(files.o8_file)};
  for (float value : P) lines.push_back(format_values("(1P,G15.5)", value));
  return lines;
}

std::string pulse_method_label(const pulse_parameters& P, bool basal_option) {
  std::string label = basal_option ? "PULSE+" : "PULSE";
  for (int i = 1; i <= 10; ++i) {
    append_label_word(label, i == kWindowRow ? window_size_text(P_of(P, i)) : label_value_text(P_of(P, i)));
  }
  return label;
}

bool read_nadir_count(const std::string& listing, int& nadirs) {
  std::vector<std::string> lines;
  if (!read_file_lines(listing, lines)) return false;
  for (const std::string& line : lines) {
    std::string head = line.substr(0, std::min(line.size(), kListingScanWidth));
    if (head.find("Found") == std::string::npos) continue;
    head.replace(0, std::min<std::size_t>(6, head.size()), std::min<std::size_t>(6, head.size()), ' ');
    if (head.find("Valleys") == std::string::npos) continue;
    if (!next_integer(head, nadirs)) nadirs = 0;
    return true;
  }
  return false;
}

int READ_PULSE_RESULTS(analysis_context& context, const pulse_files& files, int& peak_count, int& nadir_count,
                       std::span<data_point> points, data_set_record& record, const pulse_parameters& P,
                       bool basal_option, std::vector<double>& left_out) {
  set_model_shape(record, has_second_half_life(P_of(P, 3)));
  int count = 0;
  std::vector<double> beyond;
  if (!read_answer_values(context, files.answer_file, record, count, beyond)) return 1;
  if (!set_pulse_count(context, record, count, peak_count)) return 1;
  left_out = pulses_beyond_table(record, beyond);
  if (!read_nadir_count(files.listing, nadir_count)) {
    context.log("THE PULSE LISTING HOLDS NO LINE \"Found ... Valleys\"");
    return 1;
  }
  record.FILESUBTYPE = pulse_method_label(P, basal_option);
  std::vector<double> estimate;
  if (!read_o1_values(files.o1_file, points.size(), estimate)) {
    context.log("THE O1 FILE DOES NOT HOLD A VALUE FOR EVERY POINT");
    return 1;
  }
  for (std::size_t i = 0; i < points.size(); ++i) points[i].FX3 = static_cast<float>(estimate[i]);
  return model_curves(points, record);
}

int RUN_PULSE_PROGRAM(analysis_context& context, const pulse_files& files, int& peak_count, int& nadir_count,
                      std::span<data_point> points, data_set_record& record, const pulse_parameters& P,
                      bool basal_option, std::vector<double>& left_out) {
  if (const int run = run_pulse_program(context, context.system_folder() + "pulse", files.command_file, "",
                                        {files.o8_file, files.listing, files.o1_file, files.answer_file})) {
    return run;
  }
  return READ_PULSE_RESULTS(context, files, peak_count, nadir_count, points, record, P, basal_option, left_out);
}

// ---- The basal secretion estimate -------------------------------------------

namespace {

// The point nearest to time T, the earliest on a tie; -1 when none lies
// closer than 1.0E30.
int nearest_point(std::span<const data_point> points, double T) {
  int nearest = -1;
  double best = 1.0E30;
  for (std::size_t j = 0; j < points.size(); ++j) {
    const double distance = std::fabs(T - points[j].X);
    if (distance < best) {
      best = distance;
      nearest = static_cast<int>(j);
    }
  }
  return nearest;
}

// Marks the pulses whose excess a = estimate - basal at the nearest sample is
// not at least its SD times the Z-score. An o1 file that cannot be read whole
// removes nothing.
void mark_insignificant(std::span<const data_point> points, const data_set_record& record, const std::string& o1_file,
                        double basal, float secretion_z, std::vector<bool>& keep) {
  std::vector<double> first, second;
  if (!read_o1_values(o1_file, points.size(), first, &second)) return;
  const const_pulse_model_view model(record);
  for (std::size_t p = 0; p < keep.size(); ++p) {
    const int j = nearest_point(points, model.position(static_cast<int>(p) + 1));
    if (j < 0) continue;
    const float a = static_cast<float>(first[static_cast<std::size_t>(j)] - basal);
    const float s = static_cast<float>(second[static_cast<std::size_t>(j)]) * secretion_z;
    if (!(a >= s)) keep[p] = false;
  }
}

// Lowers each pulse's amplitude by the excess; a pulse left with none is
// removed.
void lower_amplitudes(data_set_record& record, double excess, std::vector<bool>& keep) {
  const pulse_model_view model(record);
  for (std::size_t p = 0; p < keep.size(); ++p) {
    double& L = model.log_height(static_cast<int>(p) + 1);
    const float h = static_cast<float>(std::pow(10.0, L) - excess);
    if (h > 0.0f) {
      L = std::log10(h);
    } else {
      keep[p] = false;
    }
  }
}

// Moves the kept pulses together in their order and reports the removed.
int remove_pulses(data_set_record& record, const std::vector<bool>& keep, std::vector<std::string>& listing) {
  const pulse_model_view model(record);
  int m = 0;
  for (std::size_t p = 0; p < keep.size(); ++p) {
    const int from = static_cast<int>(p) + 1;
    if (keep[p]) {
      const int to = ++m;
      model.position(to) = model.position(from);
      model.log_height(to) = model.log_height(from);
    } else {
      listing.push_back(format_values("(' Secretion Event',I4,' removed.')", static_cast<int>(p) + 1));
    }
  }
  for (int k = model.position_index(m + 1); k <= kAnswerRows; ++k) model.value(k) = kMissingValue;
  model.nPk() = m;
  listing.push_back(format_values("(I4,' Remaining Secretion Events')", m));
  return m;
}

}  // namespace

int ESTIMATE_BASAL_SECRETION(analysis_context& context, std::span<data_point> points, data_set_record& record,
                             const std::string& o1_file, const std::string& listing, const std::string& answer_file,
                             int& peak_count, float secretion_z) {
  const std::size_t n = points.size();
  double sum = 0.0;
  for (const data_point& point : points) sum += static_cast<double>(point.FX3) - static_cast<double>(point.FX2);
  // FX2 holds the model's secretion rate, its basal secretion included: the
  // mean excess is secretion the model leaves unexplained, which the basal
  // secretion takes from the pulses. A program whose model has no basal
  // secretion gives the excess itself as the basal secretion.
  const double excess = n > 0 ? sum / static_cast<double>(n) : 0.0;
  const pulse_model_view parameters(record);
  const double program_basal = is_missing(parameters.basal()) ? 0.0 : parameters.basal();
  const double basal = program_basal + excess;
  std::vector<std::string> lines;
  if (!read_file_lines(listing, lines)) {
    context.log("THE PULSE LISTING " + listing + " CANNOT BE OPENED");
    return 1;
  }
  append_records(lines, format_values("(/,' Basal Secretion Estimated at ',1P,G15.5)", basal));
  lines.push_back(program_basal == 0.0
                      ? " All Peak Amplitudes Decreased by This Amount"
                      : format_values("(' All Peak Amplitudes Decreased by ',1P,G15.5,"
                                      "', the Excess over the Fitted Basal Secretion')",
                                      excess));
  std::vector<bool> keep(static_cast<std::size_t>(std::max(parameters.nPk(), 0)), true);
  mark_insignificant(points, record, o1_file, basal, secretion_z, keep);
  parameters.basal() = basal;
  lower_amplitudes(record, excess, keep);
  peak_count = remove_pulses(record, keep, lines);
  const std::vector<std::string> model = basal_estimate_answer_lines(record);
  lines.insert(lines.end(), model.begin(), model.end());
  if (!write_lines_file(listing, lines) || !write_lines_file(answer_file, model)) {
    context.log("THE BASAL SECRETION ESTIMATE CANNOT BE WRITTEN");
    return 1;
  }
  return model_curves(points, record);
}

}  // namespace tervalix
