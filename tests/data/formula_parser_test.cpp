// The formula compiler and evaluator: one table of formulas with their byte
// code or message and their results, which must agree to the bit with
// Python's math module given the same grouping (values committed by
// tests/reference/formula_reference.py), then the module's state rules.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "data/formula_compiler.h"
#include "data/formula_evaluator.h"

namespace tervalix {
namespace {

// Variables 1..9 and their values; "COST", "Expo" and "2x" are names that the
// parser can never reach (a function name or a number comes first).
const std::vector<std::string> kNames = {"a", "b", "c", "x", "x1e", "y", "COST", "Expo", "2x"};
// Values pair with kNames by position, so x is 2.5 and y is -1.5. The last three belong to the
// unreachable names and keep the two lists equally long.
const std::vector<double> kValues = {0.1, 0.2, 0.3, 2.5, 7.0, -1.5, 1.0, 1.0, 1.0};
// Variable k has the code 21 + k, because the operations below take the codes 1 to 21.
enum : int { a = 22, b, c, x, x1e, y };
// Each push takes the next number from Immed, so a formula has as many push codes as immediate
// values.
enum : int { push = 1, neg, add, sub, mul, div_, pow_, abs_, exp_, log10_, log_, sqrt_, sinh_, cosh_, tanh_, sin_,
             cos_, tan_, asin_, acos_, atan_ };

// Some faults, such as an empty formula or a trailing operator, give this text alone. The others
// add a space and a detail.
const std::string kSyntax = "*** Error in syntax of function string:";
const std::string kSyntaxDetail = kSyntax + " ";

// Each line holds a value, a tab and the formula, which becomes the key. from_chars reads a
// decimal to the nearest double whatever the locale, and accepts inf and nan, so results can be
// compared exactly. If the file cannot be opened the map is empty, and the lookup in the table
// test fails.
std::map<std::string, double> load_reference() {
  std::map<std::string, double> values;
  std::ifstream in(TERVALIX_SOURCE_DIR "/tests/reference/formula_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    double value = 0.0;
    std::from_chars(line.data(), line.data() + tab, value);
    values[line.substr(tab + 1)] = value;
  }
  return values;
}

// One row of the table. A message means the formula is refused and not evaluated; without one, an
// empty byte_code means that the codes are not compared.
struct formula_case {
  std::string text;
  std::vector<int> byte_code;  // checked when the formula compiles
  std::vector<double> immed;
  std::string message;         // the parser message; empty: it compiles
  int error_code = 0;          // of the evaluation; with a code the result is 0
};

formula_case compiles(std::string text, std::vector<int> byte_code, std::vector<double> immed) {
  return {std::move(text), std::move(byte_code), std::move(immed), "", 0};
}
// Leaves byte_code empty, so the table test checks only that the formula compiles, returns 0 and
// sets error_code.
formula_case fails(std::string text, int error_code) { return {std::move(text), {}, {}, "", error_code}; }
formula_case refused(std::string text, std::string message) { return {std::move(text), {}, {}, std::move(message), 0}; }

// Byte code is in postfix order, operands before their operator. A formula is split at + before -,
// and at * before /, so a+b-c becomes a+(b-c) and a-b+c-a becomes (a-b)+(c-a). Repeated powers
// group from the left: 2^3^2 is (2^3)^2 = 64. Each floating-point operation rounds, so another
// grouping could change the last bits of a result.
const std::vector<formula_case> kCases = {
    // The worked example: precedence, a leading minus and the left-associative power.
    compiles("a+b*c", {a, b, c, mul, add}, {}),
    compiles("-a^2", {a, push, pow_, neg}, {2}),
    compiles("2^3^2", {push, push, pow_, push, pow_}, {2, 3, 2}),
    compiles("-2^2", {push, push, pow_, neg}, {2, 2}),
    compiles("(-2)^2", {push, neg, push, pow_}, {2, 2}),
    compiles("x**2", {x, push, pow_}, {2}),
    compiles("x ^ 2", {x, push, pow_}, {2}),
    compiles("s i n ( x )", {x, sin_}, {}),
    compiles("SIN(x)", {x, sin_}, {}),
    // The splitting order fixes the order of the floating-point operations.
    compiles("a-b+c", {a, b, sub, c, add}, {}),
    compiles("a+b-c", {a, b, c, sub, add}, {}),
    compiles("a-b+c-a", {a, b, sub, c, a, sub, add}, {}),
    compiles("a*b/c", {a, b, c, div_, mul}, {}),
    compiles("a/b*c", {a, b, div_, c, mul}, {}),
    compiles("a/b/c", {a, b, div_, c, div_}, {}),
    compiles("a-b-c", {a, b, sub, c, sub}, {}),
    compiles("-a+b", {a, neg, b, add}, {}),
    compiles("-a-b", {a, neg, b, sub}, {}),
    compiles("-a*b", {a, b, mul, neg}, {}),
    compiles("x*(-y)", {x, y, neg, mul}, {}),
    compiles("x^(-2)", {x, push, neg, pow_}, {2}),
    compiles("+x", {x}, {}),
    compiles("2*(+x)", {push, x, mul}, {2}),
    compiles("-(a+b)", {a, b, add, neg}, {}),
    compiles("-sin(x)", {x, sin_, neg}, {}),
    // Numbers: exponent signs belong to the number, not to a name before them.
    compiles("1e-3*x", {push, x, mul}, {1e-3}),
    compiles("x1e-3", {x1e, push, sub}, {3}),
    compiles("2*(1.5E+2)", {push, push, mul}, {2, 150}),
    compiles("2d-3+.5+1.", {push, push, add, push, add}, {2e-3, 0.5, 1.0}),
    compiles("x", {x}, {}),
    compiles("7.25", {push}, {7.25}),
    // Every function, by its code.
    compiles("abs(y)", {y, abs_}, {}),
    compiles("exp(x)", {x, exp_}, {}),
    compiles("log10(x)", {x, log10_}, {}),
    compiles("log(x)", {x, log_}, {}),
    compiles("sqrt(x)", {x, sqrt_}, {}),
    compiles("sinh(y)", {y, sinh_}, {}),
    compiles("cosh(y)", {y, cosh_}, {}),
    compiles("tanh(y)", {y, tanh_}, {}),
    compiles("cos(y)", {y, cos_}, {}),
    compiles("tan(y)", {y, tan_}, {}),
    compiles("asin(a)", {a, asin_}, {}),
    compiles("acos(a)", {a, acos_}, {}),
    compiles("atan(y)", {y, atan_}, {}),
    compiles("sqrt(abs(y)*x)+log(x^2)/atan(a+1)",
             {y, abs_, x, mul, sqrt_, x, push, pow_, log_, a, push, add, atan_, div_, add}, {2, 1}),
    // Domain limits that succeed, and results no check covers.
    compiles("sqrt(0)", {push, sqrt_}, {0}),
    compiles("asin(1)", {push, asin_}, {1}),
    compiles("acos(-1)", {push, neg, acos_}, {1}),
    compiles("(-8)^(1/3)", {push, neg, push, push, div_, pow_}, {8, 1, 3}),
    compiles("((-1)^0.5)/2", {push, neg, push, pow_, push, div_}, {1, 0.5, 2}),
    compiles("exp(1000)", {push, exp_}, {1000}),
    // Domain errors: the result is 0 and the code tells why.
    fails("1/0", 1),
    fails("1/(-0)", 1),
    fails("0/0", 1),
    fails("1/((-1)^0.5)", 1),
    fails("sqrt(-1)", 2),
    fails("sqrt((-1)^0.5)", 2),
    fails("log(0)", 3),
    fails("log10(0)", 3),
    fails("log10(-1)", 3),
    fails("log((-1)^0.5)", 3),
    fails("asin(1.0000001)", 4),
    fails("acos(-2)", 4),
    fails("asin((-1)^0.5)", 4),
    // Syntax faults: the first one found, in its fixed text.
    refused("", kSyntax),
    refused("    ", kSyntax),
    refused("x+", kSyntax),
    refused("(", kSyntax),
    refused("x***2", kSyntaxDetail + "Multiple operators"),
    refused("x* *2", kSyntaxDetail + "Multiple operators"),
    refused("+-x", kSyntaxDetail + "Multiple operators"),
    refused("x*-y", kSyntaxDetail + "Multiple operators"),
    refused("x^-2", kSyntaxDetail + "Multiple operators"),
    refused("-", kSyntaxDetail + "Missing operand"),
    refused("sin x", kSyntaxDetail + "Missing opening parenthesis"),
    refused("COST+1", kSyntaxDetail + "Missing opening parenthesis"),
    refused("Expo", kSyntaxDetail + "Missing opening parenthesis"),
    refused("sin", kSyntaxDetail + "Missing function argument"),
    refused("sin()", kSyntaxDetail + "Invalid element:"),
    refused("()", kSyntaxDetail + "Invalid element:"),
    refused("q+1", kSyntaxDetail + "Invalid element: q"),
    refused("X", kSyntaxDetail + "Invalid element: X"),
    refused("x\t+1", kSyntaxDetail + "Invalid element: x\t"),
    refused("qwertyuiopqwertyuiopqwertyuiop", kSyntaxDetail + "Invalid element: qwertyuiopqwertyuiopqwe"),
    refused("2x", kSyntaxDetail + "Missing operator"),
    refused("1.2.3", kSyntaxDetail + "Missing operator"),
    refused("(x", kSyntaxDetail + "Missing )"),
    refused("x)", kSyntaxDetail + "Mismatched parenthesis"),
    refused("1.5e", kSyntaxDetail + "Invalid number format:  1.5e"),
    refused("1e+", kSyntaxDetail + "Invalid number format:  1e+"),
    refused(".", kSyntaxDetail + "Invalid number format:  ."),
    refused("1e400", kSyntaxDetail + "Invalid number format:  1e400"),
    refused("1e-400", kSyntaxDetail + "Invalid number format:  1e-400"),  // it would be 0
};

// NaN differs even from itself, so an expected NaN, as for (-8)^(1/3), needs its own test. Other
// values must be equal without tolerance, though 0.0 and -0.0 count as equal.
bool same_double(double expected, double actual) {
  return std::isnan(expected) ? std::isnan(actual) : expected == actual;
}

TEST(FormulaParser, TableOfFormulasGivesItsByteCodeOrMessageAndItsValue) {
  const std::map<std::string, double> reference = load_reference();
  for (const formula_case& test : kCases) {
    SCOPED_TRACE("formula \"" + test.text + "\"");
    // Each row starts afresh, since one refused formula blocks compiling until the next
    // initialisation.
    INIT_FUNCTION_PARSER(1);
    PARSE_FUNCTION(1, test.text, kNames);
    EXPECT_EQ(FUNCTION_PARSER_MESSAGE(), test.message);
    if (!test.message.empty()) {
      EXPECT_FALSE(function_parser_formula(1)->compiled);
      continue;
    }
    const compiled_formula& formula = *function_parser_formula(1);
    if (!test.byte_code.empty()) {
      EXPECT_EQ(formula.ByteCode, test.byte_code);
      EXPECT_EQ(formula.Immed, test.immed);
      // The stack count must end at 1: the operators have used up their operands and only the
      // result remains.
      EXPECT_EQ(formula.StackTop, 1);
    }
    const double value = EVALUATE_FUNCTION(1, kValues);
    EXPECT_EQ(evaluation_error_code(), test.error_code);
    if (test.error_code != 0) {
      EXPECT_EQ(value, 0.0);
      continue;
    }
    // This relies on the initialisation above. A successful evaluation resets the code but would
    // leave the message of an earlier failure standing.
    EXPECT_EQ(EVALUATION_ERROR_MESSAGE(), "");
    const auto expected = reference.find(test.text);
    // A formula without a reference value ends the whole test, not just its row, because the
    // iterator is dereferenced next.
    ASSERT_NE(expected, reference.end()) << "no reference value";
    EXPECT_TRUE(same_double(expected->second, value)) << "expected " << expected->second << ", got " << value;
  }
}

TEST(FormulaParser, StackDepthIsTheDeepestTheFormulaReaches) {
  // The depth counts values waiting at once. a+b*c holds a, b and c before mul, so it needs 3;
  // ((a+b)+c)+x is reduced to one value before each further operand, so 2 are enough.
  const std::vector<std::pair<std::string, int>> depths = {
      {"a+b*c", 3}, {"-a^2", 2}, {"2^3^2", 2}, {"x", 1}, {"a*(b+(c-(x/y)))", 5}, {"((a+b)+c)+x", 2}};
  for (const auto& [text, depth] : depths) {
    INIT_FUNCTION_PARSER(1);
    PARSE_FUNCTION(1, text, kNames);
    EXPECT_EQ(function_parser_formula(1)->StackDepth, depth) << text;
    // The stack already has its full size after compiling, with exactly this many places. A depth
    // worked out too small would leave the evaluation short of room.
    EXPECT_EQ(function_parser_formula(1)->Stack.size(), static_cast<std::size_t>(depth)) << text;
  }
}

TEST(FormulaParser, VariableNamesMatchExactlyAndTheFirstDuplicateWins) {
  const std::vector<std::string> names = {"CONC  ", "conc", "N", "CONC", "T(h"};
  int first = 0, next = 0;
  // Trailing blanks in a name are ignored, so CONC matches entry 1 and not its duplicate at 4.
  // Positions count from 1: the name starts at 3, after two spaces, and next is 7, the place of
  // the * just after it.
  EXPECT_EQ(VARIABLE_INDEX("  CONC*2", names, &first, &next), 1);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(next, 7);
  EXPECT_EQ(VARIABLE_INDEX("conc", names), 2);
  // Upper and lower case are distinct, and 0 says that no name fits, as it does for blank or empty
  // text.
  EXPECT_EQ(VARIABLE_INDEX("Conc", names), 0);
  EXPECT_EQ(VARIABLE_INDEX("N)", names), 3);
  EXPECT_EQ(VARIABLE_INDEX("T(h+1", names), 5);  // "(" belongs to a name
  EXPECT_EQ(VARIABLE_INDEX("   ", names), 0);
  EXPECT_EQ(VARIABLE_INDEX("", names), 0);
}

TEST(FormulaParser, BlankNamesAndNamesWithParenthesesNeverReachTheEvaluator) {
  // With a blank name, () is its own fault; operands that pass the syntax
  // check but name nothing are refused rather than compiled.
  const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases = {
      {"()", {"a", "   "}, kSyntaxDetail + "Empty parentheses"},
      {"(a+)", {"a", "   "}, kSyntaxDetail + "Invalid element:"},
      {"(g(x)", {"g(x"}, kSyntaxDetail + "Invalid element: (g(x)"},
      {"2*g(x", {"g(x"}, ""},
  };
  // The last formula compiles because g(x is a complete name there. In (g(x) the fault is an
  // invalid element, not a missing parenthesis, and the message quotes the whole text.
  for (const auto& [text, names, message] : cases) {
    INIT_FUNCTION_PARSER(1);
    PARSE_FUNCTION(1, text, names);
    EXPECT_EQ(FUNCTION_PARSER_MESSAGE(), message) << text;
    EXPECT_EQ(function_parser_formula(1)->compiled, message.empty()) << text;
  }
}

TEST(FormulaParser, FormulaNumberOutsideTheSetIsRefused) {
  PARSE_FUNCTION(1, "x", kNames);  // before any initialisation
  EXPECT_EQ(FUNCTION_PARSER_MESSAGE(), "*** Parser error: Function number 1 out of range");
  INIT_FUNCTION_PARSER(2);
  for (const int i : {0, 3}) {
    // Initialising again clears the message of the previous number, so the text checked below
    // comes from this call.
    INIT_FUNCTION_PARSER(2);
    PARSE_FUNCTION(i, "x", kNames);
    EXPECT_EQ(FUNCTION_PARSER_MESSAGE(), "*** Parser error: Function number " + std::to_string(i) + " out of range");
  }
  // A negative count gives a set without formulas, so even number 1 is out of range.
  INIT_FUNCTION_PARSER(-4);
  PARSE_FUNCTION(1, "x", kNames);
  EXPECT_EQ(FUNCTION_PARSER_MESSAGE(), "*** Parser error: Function number 1 out of range");
}

// The failure state belongs to the whole parser, not to one formula, but a formula compiled
// earlier can still be evaluated. Syntax is checked even while compiling is blocked, which is how
// a later fault can replace the message.
TEST(FormulaParser, FailureBlocksCompilingUntilTheNextInitialisation) {
  INIT_FUNCTION_PARSER(2);
  PARSE_FUNCTION(1, "a+b", kNames);
  PARSE_FUNCTION(2, "a+", kNames);
  EXPECT_EQ(FUNCTION_PARSER_MESSAGE(), kSyntax);
  PARSE_FUNCTION(2, "a*b", kNames);  // faultless, but not compiled: the earlier message stays
  EXPECT_EQ(FUNCTION_PARSER_MESSAGE(), kSyntax);
  EXPECT_FALSE(function_parser_formula(2)->compiled);
  PARSE_FUNCTION(1, "(a", kNames);  // a later fault replaces the message; formula 1 stays
  EXPECT_EQ(FUNCTION_PARSER_MESSAGE(), kSyntaxDetail + "Missing )");
  EXPECT_DOUBLE_EQ(EVALUATE_FUNCTION(1, kValues), 0.1 + 0.2);

  INIT_FUNCTION_PARSER(2);
  EXPECT_EQ(FUNCTION_PARSER_MESSAGE(), "");
  PARSE_FUNCTION(2, "a*b", kNames);
  // No initialisation is needed in between, because the first compilation succeeded and blocks
  // nothing.
  PARSE_FUNCTION(2, "c", kNames);  // the second compilation replaces the first
  EXPECT_EQ(function_parser_formula(2)->ByteCode, std::vector<int>{c});
  EXPECT_EQ(EVALUATE_FUNCTION(2, kValues), 0.3);
}

// Comparisons with NaN are false, so the domain checks must refuse an operand that they cannot
// show to be valid. A NaN divisor therefore gives code 1, while a NaN dividend passes through into
// the result.
TEST(FormulaEvaluator, NotANumberOperandsFailTheChecksAndPassTheRest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<std::string, int>> cases = {
      {"a/b", 1}, {"b/a", 0}, {"sqrt(b)", 2}, {"log10(b)", 3}, {"log(b)", 3}, {"asin(b)", 4}, {"acos(b)", 4},
      {"exp(b)+sin(b)", 0}};
  for (const auto& [text, code] : cases) {
    INIT_FUNCTION_PARSER(1);
    PARSE_FUNCTION(1, text, {"a", "b"});
    const double value = EVALUATE_FUNCTION(1, std::vector<double>{1.0, nan});
    EXPECT_EQ(evaluation_error_code(), code) << text;
    // A failed evaluation returns 0, so the result here is NaN exactly when no check stopped it.
    EXPECT_EQ(std::isnan(value), code == 0) << text;
  }
}

TEST(FormulaEvaluator, MessageKeepsTheLastFailureUntilTheNextInitialisation) {
  INIT_FUNCTION_PARSER(2);
  PARSE_FUNCTION(1, "1/a", kNames);
  PARSE_FUNCTION(2, "sqrt(y)", kNames);
  const std::vector<std::pair<std::vector<double>, std::string>> steps = {
      {{2.0}, ""}, {{0.0}, "Division by zero"}, {{4.0}, "Division by zero"}};
  for (const auto& [values, message] : steps) {
    // One value is enough, because formula 1 uses only a. The third step computes 1/4 without a
    // fault, yet the message from 1/0 remains.
    EVALUATE_FUNCTION(1, values);
    EXPECT_EQ(EVALUATION_ERROR_MESSAGE(), message);
  }
  // The code describes the latest evaluation, while the message remembers the last failure.
  EXPECT_EQ(evaluation_error_code(), 0);
  EVALUATE_FUNCTION(2, kValues);
  EXPECT_EQ(EVALUATION_ERROR_MESSAGE(), "Argument of SQRT negative");
  INIT_FUNCTION_PARSER(1);  // blanks the message, keeps the code
  EXPECT_EQ(evaluation_error_code(), 2);
  EXPECT_EQ(EVALUATION_ERROR_MESSAGE(), "Argument of SQRT negative");  // rebuilt: the code is still set
  PARSE_FUNCTION(1, "1", kNames);
  // This success sets the code to 0 but does not blank the message. The initialisation after it
  // does, and with the code at 0 the text is not rebuilt, so both steps are needed in this order.
  EVALUATE_FUNCTION(1, kValues);
  INIT_FUNCTION_PARSER(1);
  EXPECT_EQ(EVALUATION_ERROR_MESSAGE(), "");
}

TEST(FormulaEvaluator, RefusesAMissingFormulaAndTooFewValues) {
  INIT_FUNCTION_PARSER(2);
  PARSE_FUNCTION(1, "a+x1e", kNames);
  // The values must reach the highest variable the formula uses, not cover all names: a+x1e needs
  // five, and 1 to 5 give 1 + 5 = 6.
  const std::vector<std::tuple<int, std::vector<double>, std::string>> cases = {
      {2, kValues, "Function not compiled"},        // never compiled
      {3, kValues, "Function not compiled"},        // outside the set
      {0, kValues, "Function not compiled"},
      {1, {1, 2, 3, 4}, "Too few variable values"},  // x1e is variable 5
      {1, {1, 2, 3, 4, 5}, ""},
  };
  for (const auto& [i, values, message] : cases) {
    // Without a fresh start the last row would still show the message of the row before it, since
    // success does not clear it.
    INIT_FUNCTION_PARSER(2);
    PARSE_FUNCTION(1, "a+x1e", kNames);
    const double value = EVALUATE_FUNCTION(i, values);
    EXPECT_EQ(EVALUATION_ERROR_MESSAGE(), message) << i;
    EXPECT_EQ(value, message.empty() ? 6.0 : 0.0) << i;
  }
}

TEST(FormulaParser, VariablesBeyondTheEightBitCodesAreReached) {
  std::vector<std::string> names;
  std::vector<double> values;
  for (int k = 1; k <= 300; ++k) {
    names.push_back("v" + std::to_string(k));
    values.push_back(k);
  }
  INIT_FUNCTION_PARSER(1);
  PARSE_FUNCTION(1, "v300-v107+v1", names);
  // v300 has the code 300 + 21 = 321, more than eight bits can hold, and v107 has 128, just past
  // the signed eight-bit limit of 127. The codes compute (300 - 107) + 1 = 194.
  EXPECT_EQ(function_parser_formula(1)->ByteCode, (std::vector<int>{321, 128, sub, 22, add}));
  EXPECT_EQ(EVALUATE_FUNCTION(1, values), 194.0);
}

}  // namespace
}  // namespace tervalix
