// Fuzz target of the answer-file reader, whose files users exchange: the
// input is the answer file, its lines as a file reader gives them (a
// carriage return before a line end dropped). They are taken apart with blank
// lines skipped and refused, then read as Deconv reads them; a model that is
// read goes into a record, and its concentration and secretion curves are
// evaluated at a day of samples, as the analysis does when it shows the model
// read. The reader is a core: the target links the cores alone.
#include <vector>

#include "data/core/data_set.h"
#include "fuzz_support.h"
#include "model/core/answer_file.h"
#include "model/core/pulse_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  std::vector<std::string> lines =
      fuzzing::lines_of(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  read_answer_file_values(lines, answer_blank_lines::kRefused);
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
