// The function parser of the data spreadsheet's formula columns: checks a
// formula text over a caller-given list of variable names and compiles it to
// postfix byte code, keeping up to n compiled formulas side by side. Every
// failure is reported through one message text of at most 80 characters.
// The evaluator (formula_evaluator.h) runs the compiled formulas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tervalix {

// Byte codes. Codes 3..7 take two operands (the left one below the right one
// on the stack) and leave one; 2 and 8..21 replace the top value; 1 and the
// variable codes push one value. Code kFirstVariable + k - 1 pushes variable
// k; codes are ints, so the number of variables is not limited to 106.
enum formula_code : int {
  kPushConstant = 1,
  kNegate = 2,
  kAdd = 3,
  kSubtract = 4,
  kMultiply = 5,
  kDivide = 6,
  kPower = 7,
  kAbs = 8,
  kExp = 9,
  kLog10 = 10,
  kLog = 11,
  kSqrt = 12,
  kSinh = 13,
  kCosh = 14,
  kTanh = 15,
  kSin = 16,
  kCos = 17,
  kTan = 18,
  kAsin = 19,
  kAcos = 20,
  kAtan = 21,
  kFirstVariable = 22,
};

// One compiled formula. Stack is the evaluator's scratch space, sized to the
// deepest stack the formula reaches, so evaluation allocates nothing.
struct compiled_formula {
  bool compiled = false;           // false: never compiled; must not be evaluated
  std::vector<int> ByteCode;       // CodeLength codes
  std::vector<double> Immed;       // ImmedCount constants, in their order in the text
  std::vector<double> Stack;       // StackDepth entries
  int CodeLength = 0;
  int ImmedCount = 0;
  int StackDepth = 0;
  int StackTop = 0;                // 1 after a complete compilation
  int HighestVariable = 0;         // highest variable number the formula names
};

// Starts a new set of n uncompiled formulas numbered 1..n (a negative n
// counts as 0) and blanks the parser and evaluation messages. The
// evaluation error code is left as it is.
void INIT_FUNCTION_PARSER(int n);

// Checks formula text number i and compiles it when no failure has been
// recorded since the last INIT_FUNCTION_PARSER. "**" is read as "^" and
// blanks are ignored. The outcome is FUNCTION_PARSER_MESSAGE.
void PARSE_FUNCTION(int i, std::string_view text, const std::vector<std::string>& names);

// The parser message with trailing blanks removed: empty while no failure is
// on record, else the first fault's text, cut at 80 characters.
std::string FUNCTION_PARSER_MESSAGE();

// The index (1..) of the first name of the list equal to the name with which
// the text begins, 0 when none is equal. Leading blanks are skipped and the
// name ends at the first of "+-*/^) " (a "(" belongs to the name); trailing
// blanks of the list's names do not count, case does. first and next receive
// the 1-based positions of the name's first character and of the character
// after it.
int VARIABLE_INDEX(std::string_view text, const std::vector<std::string>& names, int* first = nullptr,
                   int* next = nullptr);

// Formula i of the current set, or nullptr when i lies outside 1..n.
compiled_formula* function_parser_formula(int i);

// The number of the current formula set: it changes with every
// INIT_FUNCTION_PARSER, so that the evaluator blanks a message it
// gave for an earlier set.
int formula_set_number();

}  // namespace tervalix
