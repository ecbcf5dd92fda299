// The formula evaluator: runs the byte code of a formula compiled by the
// formula compiler (formula_compiler.h) for one set of variable values, and
// reports the domain errors of division, logarithms, square root and inverse
// sine and cosine through an error code and a message text.
#pragma once

#include <span>
#include <string>

namespace tervalix {

// Error codes of the last evaluation: 0 success, 1 division by zero,
// 2 square root of a negative value, 3 logarithm of a value not above 0,
// 4 asin or acos outside -1..1, 5 no compiled formula of that number,
// 6 fewer values than the formula's highest variable number.
enum evaluation_error : int {
  kEvaluationOk = 0,
  kDivisionByZero = 1,
  kSqrtNegative = 2,
  kLogNotPositive = 3,
  kAsinAcosIllegal = 4,
  kFormulaNotCompiled = 5,
  kTooFewValues = 6,
};

// The value of compiled formula i with values[k - 1] as variable k. On an
// error it stops at once and returns 0.0; the code is left for
// EVALUATION_ERROR_MESSAGE. Not-a-number and infinite values pass through
// every operation that has no check.
double EVALUATE_FUNCTION(int i, std::span<const double> values);

// The text of the last failed evaluation since INIT_FUNCTION_PARSER, with
// trailing blanks removed; empty when none failed. A new formula set blanks
// the message and keeps the code, so that the code still on record gives its
// text again.
std::string EVALUATION_ERROR_MESSAGE();

int evaluation_error_code();

}  // namespace tervalix
