// Fuzz target of the formula compiler and evaluator: every line of the input
// is a formula over the variables a, b, c, x, y and t; each formula that
// compiles is evaluated for two sets of values, one of them with values at
// the edges of the domains (0, negative, huge).
#include <span>
#include <sstream>

#include "data/formula_compiler.h"
#include "data/formula_evaluator.h"

namespace {

const std::vector<std::string> kNames = {"a", "b", "c", "x", "y", "t"};
const std::vector<double> kPlainValues = {0.5, 2.0, 3.0, 1.5, -1.5, 10.0};
const std::vector<double> kEdgeValues = {0.0, -1.0, 1e308, -1e-308, 1.0, -0.0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tervalix;
  std::vector<std::string> formulas;
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(lines, line);) formulas.push_back(line);
  const int count = static_cast<int>(formulas.size());
  INIT_FUNCTION_PARSER(count);
  for (int i = 1; i <= count; ++i) {
    PARSE_FUNCTION(i, formulas[i - 1], kNames);
    if (!FUNCTION_PARSER_MESSAGE().empty()) return 0;
  }
  for (int i = 1; i <= count; ++i) {
    EVALUATE_FUNCTION(i, kPlainValues);
    EVALUATE_FUNCTION(i, kEdgeValues);
    EVALUATE_FUNCTION(i, std::span<const double>(kPlainValues).first(2));
  }
  return 0;
}
