// Fuzz target of the deconvolution answer-file reader, whose files users
// exchange: the input is the answer file. A model that is read goes into a
// record, and its concentration and secretion curves are evaluated at a day
// of samples, as the analysis does when it shows the model read.
#include <vector>

#include "data/core/data_set.h"
#include "deconv/core/answer_file.h"
#include "model/core/pulse_model.h"
#include "quiet_session.h"
#include "session/session_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  const std::string path = fuzzing::scratch_folder() + "answers.bst";
  fuzzing::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> lines;
  if (!read_file_lines(path, lines)) return 0;
  answer_file_model model;
  answer_file_error error;
  if (!read_answer_file(lines, model, error)) return 0;
  data_set_record record;
  apply_answer_file_model(model, record);
  std::vector<data_point> points(144);
  for (std::size_t i = 0; i < points.size(); ++i) points[i].X = 10.0f * static_cast<float>(i);
  int curve_error = 0;
  PULSE_MODEL_CURVE(points, record, curve_error);
  SECRETION_RATE_AT_DATA(points, record);
  return 0;
}
