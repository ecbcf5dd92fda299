// The formula evaluator(). It works in the compiled formula's own stack, which
// the compiler sized to the depth the formula reaches, so an evaluation
// allocates nothing. Domain checks are made on the operand before the
// operation; every other result (an overflow, a negative base raised to a
// fraction) is whatever the double-precision function gives.
//
// Module state: the code of the last evaluation and the message text, which
// is rebuilt from the code only when asked for.
#include "data/formula_evaluator.h"

#include <array>
#include <cmath>
#include <string_view>

#include "data/formula_compiler.h"
#include "session/core/session.h"

namespace tervalix {
namespace {

// EVALUATION_ERROR_TEXT, one per error code from 1.
constexpr std::array<std::string_view, 6> kErrorTexts = {
    "Division by zero",       "Argument of SQRT negative", "Argument of LOG negative",
    "Argument of ASIN or ACOS illegal", "Function not compiled", "Too few variable values"};

struct evaluator_state {
  int evaluation_error_code = kEvaluationOk;
  std::string evaluation_message;
  int message_set = 0;  // the formula set the message was given in
};

evaluator_state& evaluator() { return session_part<evaluator_state>(); }

double fail(int code) {
  evaluator().evaluation_error_code = code;
  return 0.0;
}

}  // namespace

double EVALUATE_FUNCTION(int i, std::span<const double> values) {
  compiled_formula* formula = function_parser_formula(i);
  if (formula == nullptr || !formula->compiled) return fail(kFormulaNotCompiled);
  if (values.size() < static_cast<std::size_t>(formula->HighestVariable)) return fail(kTooFewValues);

  std::vector<double>& Stack = formula->Stack;
  std::size_t constant = 0;
  std::size_t t = 0;  // stack top, counting from 1; Stack[t - 1] is the top value
  auto top = [&]() -> double& { return Stack[t - 1]; };
  auto binary = [&](auto operation) {
    Stack[t - 2] = operation(Stack[t - 2], Stack[t - 1]);
    --t;
  };
  for (const int code : formula->ByteCode) {
    switch (code) {
      case kPushConstant: Stack[t++] = formula->Immed[constant++]; break;
      case kNegate: top() = -top(); break;
      case kAdd: binary([](double a, double b) { return a + b; }); break;
      case kSubtract: binary([](double a, double b) { return a - b; }); break;
      case kMultiply: binary([](double a, double b) { return a * b; }); break;
      case kDivide:
        if (top() == 0.0 || std::isnan(top())) return fail(kDivisionByZero);
        binary([](double a, double b) { return a / b; });
        break;
      case kPower: binary([](double a, double b) { return std::pow(a, b); }); break;
      case kAbs: top() = std::fabs(top()); break;
      case kExp: top() = std::exp(top()); break;
      case kLog10:
      case kLog:
        if (!(top() > 0.0)) return fail(kLogNotPositive);
        top() = code == kLog10 ? std::log10(top()) : std::log(top());
        break;
      case kSqrt:
        if (top() < 0.0 || std::isnan(top())) return fail(kSqrtNegative);
        top() = std::sqrt(top());
        break;
      case kSinh: top() = std::sinh(top()); break;
      case kCosh: top() = std::cosh(top()); break;
      case kTanh: top() = std::tanh(top()); break;
      case kSin: top() = std::sin(top()); break;
      case kCos: top() = std::cos(top()); break;
      case kTan: top() = std::tan(top()); break;
      case kAsin:
      case kAcos:
        if (!(top() >= -1.0 && top() <= 1.0)) return fail(kAsinAcosIllegal);
        top() = code == kAsin ? std::asin(top()) : std::acos(top());
        break;
      case kAtan: top() = std::atan(top()); break;
      default: Stack[t++] = values[static_cast<std::size_t>(code - kFirstVariable)]; break;
    }
  }
  evaluator().evaluation_error_code = kEvaluationOk;
  return Stack[0];
}

std::string EVALUATION_ERROR_MESSAGE() {
  const int code = evaluator().evaluation_error_code;
  if (code != kEvaluationOk) {
    const bool known = code >= 1 && code <= static_cast<int>(kErrorTexts.size());
    evaluator().evaluation_message = known ? std::string(kErrorTexts[static_cast<std::size_t>(code - 1)]) : std::string();
    evaluator().message_set = formula_set_number();
  } else if (evaluator().message_set != formula_set_number()) {
    evaluator().evaluation_message.clear();
  }
  return evaluator().evaluation_message;
}

int evaluation_error_code() { return evaluator().evaluation_error_code; }

}  // namespace tervalix
