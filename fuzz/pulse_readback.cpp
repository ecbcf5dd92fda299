// Fuzz target of the analyses' reading back of what the pulse programs leave:
// the input is the answer file, then, after each line "%%%%", the listing,
// the o1 file and questions.out. Every run reads them as the Pulse analysis
// does (one and two half-lives, the message of the pulses beyond the answer
// table, then the basal secretion estimate over what was read), as the Pulse2
// analysis does, and as the Pulse4 analysis does (with its message of the
// pulses beyond the table), each into a fresh record over a day of samples.
#include <vector>

#include "data/core/data_set.h"
#include "pulsedetect/pulse/pulse_program.h"
#include "pulsedetect/pulse2/pulse2_program.h"
#include "pulsedetect/pulse4/pulse4_program.h"
#include "pulsedetect/pulse_frame.h"
#include "quiet_session.h"

namespace {

using namespace tervalix;

std::vector<data_point> day_of_samples() {
  std::vector<data_point> points(72);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i].X = 10.0f * static_cast<float>(i);
    points[i].Y = 5.0f + static_cast<float>(i % 7);
    points[i].DY = 0.1f;
    points[i].REPS = 1;
  }
  return points;
}

// Writes the program's outputs again: a reading may move or rewrite them.
void write_outputs(const std::vector<std::string>& texts, const std::string& folder) {
  auto text = [&](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
  fuzzing::write_file(folder + "pulse.bst", text(0));
  fuzzing::write_file(folder + "pulse.lst", text(1));
  fuzzing::write_file(folder + "pulse4.out", text(1));
  fuzzing::write_file(folder + "pulse.o1", text(2));
  fuzzing::write_file(folder + "questions.out", text(3));
}

void read_pulse(analysis_context& context, const std::vector<std::string>& texts, const std::string& folder,
                float fraction2) {
  write_outputs(texts, folder);
  pulse_files files{folder + "pulse.dat", folder + "pulse.lst", folder + "pulse.o1",
                    folder + "pulse.bst", folder + "pulse.o8", folder + "pulse.cmd"};
  const pulse_parameters P{50, 0, fraction2, 0, 90, 0, 5, 3, 1.645f, 1.645f};
  std::vector<data_point> points = day_of_samples();
  data_set_record record;
  int peaks = 0, nadirs = 0;
  std::vector<double> left_out;
  if (READ_PULSE_RESULTS(context, files, peaks, nadirs, points, record, P, true, left_out) == 0) {
    if (!left_out.empty()) pulses_left_out_lines(peaks + static_cast<int>(left_out.size()), left_out);
    ESTIMATE_BASAL_SECRETION(context, points, record, files.o1_file, files.listing, files.answer_file, peaks, 1.645f);
  }
}

void read_pulse2(analysis_context& context, const std::vector<std::string>& texts, const std::string& folder,
                 float fraction2) {
  write_outputs(texts, folder);
  pulse2_files files{folder + "pulse.dat", folder + "pulse.lst", folder + "pulse.o1", folder + "pulse.bst",
                     folder + "pulse.cmd"};
  pulse2_parameters parameters{{50, fraction2, 90, 5, 0.8f, 2}, 1};
  std::vector<data_point> points = day_of_samples();
  data_set_record record;
  int pulses = 0;
  std::vector<double> left_out;
  READ_PULSE2_RESULTS(context, files, pulses, points, record, parameters, left_out);
}

void read_pulse4(analysis_context& context, const std::vector<std::string>& texts, const std::string& folder) {
  write_outputs(texts, folder);
  pulse4_files files{folder + "pulse.dat", folder + "pulse.lst", folder + "pulse.o1", folder + "pulse.bst",
                     folder + "pulse.cmd"};
  const pulse4_parameters parameters{{3, 5, 2, 0.95f, 0.95f}, {1, 10}, 2, {50, 0, 90}};
  std::vector<data_point> points = day_of_samples();
  data_set_record record;
  int pulses = 0, question_int = 0;
  std::array<float, 3> question_real{};
  std::vector<double> left_out;
  if (READ_PULSE4_RESULTS(context, files, folder, pulses, points, record, parameters, question_int, question_real,
                          left_out) == 0 &&
      !left_out.empty()) {
    pulses_left_out_lines(pulses + static_cast<int>(left_out.size()), left_out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> texts = fuzzing::split_input(data, size, "%%%%");
  const std::string folder = fuzzing::scratch_folder();
  analysis_context context;
  for (float fraction2 : {0.0f, 0.3f}) {
    read_pulse(context, texts, folder, fraction2);
    read_pulse2(context, texts, folder, fraction2);
  }
  read_pulse4(context, texts, folder);
  return 0;
}
