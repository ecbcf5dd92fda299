// The formula compiler. A formula text is condensed ("**" becomes "^", blanks
// are removed), checked by a left-to-right syntax scan that stops at the
// first fault, and compiled by a recursive splitter into postfix byte code.
// The splitter looks for the loosest operator first and takes its rightmost
// occurrence outside parentheses, so equal operators (the power included)
// associate to the left: 2^3^2 is (2^3)^2. Positions count from 1, as the
// formula's own texts do; condensed_formula::at makes that shift explicit.
//
// Module state: the compiled formulas of the current set and the parser
// message. A recorded failure blocks all compiling until the next
// INIT_FUNCTION_PARSER.
#include "data/formula_compiler.h"

#include <algorithm>
#include <array>
#include <new>

#include "session/core/session.h"
#include "numeric_text/number_reader.h"
#include "numeric_text/text_utils.h"

namespace tervalix {
namespace {

constexpr std::size_t kMessageLength = 80;
constexpr std::string_view kOperatorCharacters = "+-*/^";  // codes 3..7
constexpr std::string_view kNameEnds = "+-*/^) ";
constexpr std::string_view kSignFollows = "+-*/^(";
constexpr std::string_view kExponentLetters = "eEdD";
constexpr std::string_view kSyntaxError = "*** Error in syntax of function string:";

// Function names in code order 8..21; a longer name is tried before its
// prefix ("log10" before "log", "sinh" before "sin").
constexpr std::array<std::string_view, 14> kFunctionNames = {
    "abs", "exp", "log10", "log", "sqrt", "sinh", "cosh", "tanh", "sin", "cos", "tan", "asin", "acos", "atan"};

struct parser_state {
  std::vector<compiled_formula> Comp;  // formulas 1..n
  std::string parser_message;          // empty: no failure on record
  // Counts the formula sets begun; never goes back, so that the evaluator
  // can tell a message of an earlier set.
  int sets_begun = 0;
};

parser_state& state() { return session_part<parser_state>(); }

bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool starts_number(char c) { return is_digit(c) || c == '.'; }

std::string_view trim_trailing_blanks(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(trimmed_length(text)));
}

void set_parser_message(std::string text) {
  if (text.size() > kMessageLength) text.resize(kMessageLength);
  state().parser_message = std::string(trim_trailing_blanks(text));
}

// PARSER_SYNTAX_ERROR: the fixed prefix, a blank and the detail, or the
// prefix alone when there is no detail.
void PARSER_SYNTAX_ERROR(std::string_view detail = {}) {
  std::string message(kSyntaxError);
  if (!detail.empty()) {
    message += ' ';
    message += detail;
  }
  set_parser_message(std::move(message));
}

int OPERATOR_CODE(char c) {
  const auto position = kOperatorCharacters.find(c);
  return position == std::string_view::npos ? 0 : kAdd + static_cast<int>(position);
}

// The code of the function name with which the text begins, compared
// without regard to case, 0 when none.
int FUNCTION_NAME_INDEX(std::string_view text) {
  for (std::size_t k = 0; k < kFunctionNames.size(); ++k) {
    const std::string_view name = kFunctionNames[k];
    if (text.size() < name.size()) continue;
    bool equal = true;
    for (std::size_t c = 0; c < name.size() && equal; ++c) {
      const char letter = text[c];
      const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
      equal = lower == name[c];
    }
    if (equal) return kAbs + static_cast<int>(k);
  }
  return 0;
}

struct real_number {
  double value = 0.0;
  int next = 1;  // 1-based position of the first character after the number
  bool error = false;
};

// Scans a number at the start of the text: digits with at most one point,
// then an optional exponent letter (e, E, d or D) with an optional sign and
// digits. It is in error without a mantissa digit, with an exponent letter
// but no exponent digit, or when its value lies beyond the double range (a
// value below the smallest double reads as 0).
real_number READ_REAL_NUMBER(std::string_view text) {
  bool initial = true, in_mantissa = false, point_seen = false, exponent_letter = false;
  bool had_exponent_letter = false, in_exponent = false, mantissa_digit = false, exponent_digit = false;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == '+' || c == '-') {
      if (initial) {
        initial = false;
        in_mantissa = true;
      } else if (exponent_letter) {
        exponent_letter = false;
        in_exponent = true;
      } else {
        break;
      }
    } else if (is_digit(c)) {
      if (initial) {
        initial = false;
        in_mantissa = true;
      } else if (exponent_letter) {
        exponent_letter = false;
        in_exponent = true;
      }
      if (in_mantissa) mantissa_digit = true;
      if (in_exponent) exponent_digit = true;
    } else if (c == '.') {
      if (initial) {
        initial = false;
        in_mantissa = true;
        point_seen = true;
      } else if (in_mantissa && !point_seen) {
        point_seen = true;
      } else {
        break;
      }
    } else if (is_one_of(c, kExponentLetters)) {
      if (!in_mantissa) break;
      in_mantissa = false;
      exponent_letter = true;
      had_exponent_letter = true;
    } else {
      break;
    }
  }
  real_number number;
  number.next = static_cast<int>(end) + 1;
  if (!mantissa_digit || (had_exponent_letter && !exponent_digit)) {
    number.error = true;
    return number;
  }
  // The number reader's conversion: an overflow is refused, an underflow is 0.
  number.error = !double_from_word(text.substr(0, end), number.value);
  return number;
}

// The condensed formula, read with positions from 1; beyond its length it
// reads as blanks, as the blank-padded text does.
struct condensed_formula {
  std::string text;
  int L = 0;

  char at(int j) const { return (j >= 1 && j <= L) ? text[static_cast<std::size_t>(j - 1)] : ' '; }
  std::string_view from(int j) const {
    return j <= L ? std::string_view(text).substr(static_cast<std::size_t>(j - 1)) : std::string_view{};
  }
  std::string_view piece(int b, int e) const {
    return std::string_view(text).substr(static_cast<std::size_t>(b - 1), static_cast<std::size_t>(e - b + 1));
  }
};

// Rewrites "**" to "^" and a blank, from left to right, then removes every
// blank (only blanks: a TAB stays and is refused later).
condensed_formula condense(std::string_view formula_text) {
  std::string text(trim_trailing_blanks(formula_text));
  for (std::size_t j = 0; j + 1 < text.size(); ++j) {
    if (text[j] == '*' && text[j + 1] == '*') {
      text[j] = '^';
      text[j + 1] = ' ';
    }
  }
  std::erase(text, ' ');  // REMOVE_BLANKS
  condensed_formula formula;
  formula.L = static_cast<int>(text.size());
  formula.text = std::move(text);
  return formula;
}

// CHECK_FUNCTION_SYNTAX: records the first fault of the condensed formula.
void CHECK_FUNCTION_SYNTAX(const condensed_formula& f, const std::vector<std::string>& names) {
  const int L = f.L;
  int j = 1;
  int depth = 0;
  for (;;) {
    // An operand (with an optional sign, function or opening parentheses).
    if (j > L) return PARSER_SYNTAX_ERROR();
    char c = f.at(j);
    if (c == '+' || c == '-') {
      ++j;
      if (j > L) return PARSER_SYNTAX_ERROR("Missing operand");
      c = f.at(j);
      if (is_one_of(c, kOperatorCharacters)) return PARSER_SYNTAX_ERROR("Multiple operators");
    }
    const int function_code = FUNCTION_NAME_INDEX(f.from(j));
    if (function_code != 0) {
      j += static_cast<int>(kFunctionNames[static_cast<std::size_t>(function_code - kAbs)].size());
      if (j > L) return PARSER_SYNTAX_ERROR("Missing function argument");
      c = f.at(j);
      if (c != '(') return PARSER_SYNTAX_ERROR("Missing opening parenthesis");
    }
    if (c == '(') {
      ++depth;
      ++j;
      continue;
    }
    if (starts_number(c)) {
      const real_number number = READ_REAL_NUMBER(f.from(j));
      if (number.error) {
        return PARSER_SYNTAX_ERROR("Invalid number format:  " + std::string(f.from(j).substr(0, number.next - 1)));
      }
      j += number.next - 1;
    } else {
      int first = 0, next = 0;
      if (VARIABLE_INDEX(f.from(j), names, &first, &next) == 0) {
        const std::string_view rest = f.from(j);
        const auto end = rest.find_first_of(kNameEnds);
        return PARSER_SYNTAX_ERROR("Invalid element: " + std::string(rest.substr(0, end)));
      }
      j += next - 1;
    }
    // What follows the operand: closing parentheses, then an operator.
    if (j > L) break;
    while (f.at(j) == ')') {
      --depth;
      if (depth < 0) return PARSER_SYNTAX_ERROR("Mismatched parenthesis");
      if (f.at(j - 1) == '(') return PARSER_SYNTAX_ERROR("Empty parentheses");
      ++j;
      if (j > L) break;
    }
    if (j > L) break;
    if (!is_one_of(f.at(j), kOperatorCharacters)) return PARSER_SYNTAX_ERROR("Missing operator");
    if (j + 1 > L) return PARSER_SYNTAX_ERROR();
    if (is_one_of(f.at(j + 1), kOperatorCharacters)) return PARSER_SYNTAX_ERROR("Multiple operators");
    ++j;
  }
  if (depth > 0) PARSER_SYNTAX_ERROR("Missing )");
}

// The recursive compiler over one formula; it appends to the formula's
// arrays and keeps its counters as it goes.
struct compiler {
  const condensed_formula& f;
  const std::vector<std::string>& names;
  compiled_formula& out;
  // An operand that is neither a number nor a name of the list. The syntax
  // check lets some through when names hold "(" or are blank, as in "(g(x)"
  // with a name "g(x"; such a formula is refused rather than given a code
  // that would read outside the values.
  bool unknown_operand = false;
  std::string unknown_piece;

  void APPEND_BYTE_CODE(int code) {
    out.ByteCode.push_back(code);
    ++out.CodeLength;
  }

  int OPERAND_CODE(int b, int e) {
    const std::string_view piece = f.piece(b, e);
    if (starts_number(piece[0])) {
      out.Immed.push_back(READ_REAL_NUMBER(piece).value);
      ++out.ImmedCount;
      return kPushConstant;
    }
    const int index = VARIABLE_INDEX(piece, names);
    if (index == 0) return 0;
    out.HighestVariable = std::max(out.HighestVariable, index);
    return kFirstVariable - 1 + index;
  }

  bool COMPLETELY_ENCLOSED(int b, int e) const {
    if (b >= e || f.at(b) != '(' || f.at(e) != ')') return false;
    int count = 0;
    for (int j = b + 1; j < e; ++j) {
      if (f.at(j) == '(') ++count;
      if (f.at(j) == ')' && --count < 0) return false;
    }
    return count == 0;
  }

  // A "+" or "-" is a sign, not an infix operator, at the start, after an
  // operator or "(", or as the sign of a number's exponent (1e-3, but not
  // the name x1e followed by minus 3).
  bool IS_INFIX_OPERATOR(int j) const {
    const char c = f.at(j);
    if (c != '+' && c != '-') return true;
    if (j == 1 || is_one_of(f.at(j - 1), kSignFollows)) return false;
    if (!is_digit(f.at(j + 1)) || !is_one_of(f.at(j - 1), kExponentLetters)) return true;
    int start = j - 1;  // the mantissa ends just before the exponent letter
    bool digit = false, point = false;
    while (start - 1 >= 1) {
      const char m = f.at(start - 1);
      if (is_digit(m)) {
        digit = true;
      } else if (m == '.' && !point) {
        point = true;
      } else {
        break;
      }
      --start;
    }
    const bool mantissa_stands_alone = start == 1 || is_one_of(f.at(start - 1), kSignFollows);
    return !(digit && mantissa_stands_alone);
  }

  // The function applied to the whole of b..e: its code and the position of
  // its "(", or code 0.
  int enclosing_function(int b, int e, int& open) const {
    if (!is_letter(f.at(b))) return 0;
    const int code = FUNCTION_NAME_INDEX(f.from(b));
    if (code == 0) return 0;
    open = b;
    while (open <= e && f.at(open) != '(') ++open;
    return COMPLETELY_ENCLOSED(open, e) ? code : 0;
  }

  void push_operand(int b, int e) {
    const int b2 = f.at(b) == '-' ? b + 1 : b;
    const int code = b2 <= e ? OPERAND_CODE(b2, e) : 0;
    if (code == 0 && !unknown_operand) {
      unknown_operand = true;
      unknown_piece = b2 <= e ? std::string(f.piece(b2, e)) : std::string();
    }
    APPEND_BYTE_CODE(code);
    ++out.StackTop;
    out.StackDepth = std::max(out.StackDepth, out.StackTop);
    if (b2 > b) APPEND_BYTE_CODE(kNegate);
  }

  // The rightmost operator op outside parentheses in b..e, or 0.
  int split_point(int b, int e, char op) const {
    int count = 0;
    for (int j = e; j >= b; --j) {
      if (f.at(j) == ')') ++count;
      if (f.at(j) == '(') --count;
      if (count == 0 && f.at(j) == op && IS_INFIX_OPERATOR(j)) return j;
    }
    return 0;
  }

  void COMPILE_SUBSTRING(int b, int e) {
    if (f.at(b) == '+') return COMPILE_SUBSTRING(b + 1, e);
    if (COMPLETELY_ENCLOSED(b, e)) return COMPILE_SUBSTRING(b + 1, e - 1);
    int open = 0;
    if (const int code = enclosing_function(b, e, open); code != 0) {
      COMPILE_SUBSTRING(open + 1, e - 1);
      return APPEND_BYTE_CODE(code);
    }
    if (f.at(b) == '-') {
      if (COMPLETELY_ENCLOSED(b + 1, e)) {
        COMPILE_SUBSTRING(b + 2, e - 1);
        return APPEND_BYTE_CODE(kNegate);
      }
      if (const int code = enclosing_function(b + 1, e, open); code != 0) {
        COMPILE_SUBSTRING(open + 1, e - 1);
        APPEND_BYTE_CODE(code);
        return APPEND_BYTE_CODE(kNegate);
      }
    }
    for (const char op : kOperatorCharacters) {
      const int j = split_point(b, e, op);
      if (j == 0) continue;
      if (op != '+' && op != '-' && f.at(b) == '-') {
        // A leading minus applies to the whole product, quotient or power.
        COMPILE_SUBSTRING(b + 1, e);
        return APPEND_BYTE_CODE(kNegate);
      }
      COMPILE_SUBSTRING(b, j - 1);
      COMPILE_SUBSTRING(j + 1, e);
      APPEND_BYTE_CODE(OPERATOR_CODE(op));
      --out.StackTop;
      return;
    }
    push_operand(b, e);
  }
};

// COMPILE_FUNCTION: compiles into a fresh formula and replaces formula i only
// when it is complete. A refused operand leaves formula i as it was; when the
// arrays cannot be made, formula i is left without byte code.
void COMPILE_FUNCTION(int i, const condensed_formula& f, const std::vector<std::string>& names) {
  compiled_formula& target = state().Comp[static_cast<std::size_t>(i - 1)];
  try {
    compiled_formula formula;
    compiler build{f, names, formula, false, {}};
    build.COMPILE_SUBSTRING(1, f.L);
    if (build.unknown_operand) return PARSER_SYNTAX_ERROR("Invalid element: " + build.unknown_piece);
    formula.ByteCode.shrink_to_fit();
    formula.Immed.shrink_to_fit();
    formula.Stack.assign(static_cast<std::size_t>(formula.StackDepth), 0.0);
    formula.compiled = true;
    target = std::move(formula);
  } catch (const std::bad_alloc&) {
    target = compiled_formula{};
    set_parser_message("*** Parser error: Memmory allocation for byte code failed");
  }
}

}  // namespace

void INIT_FUNCTION_PARSER(int n) {
  state().Comp.assign(static_cast<std::size_t>(std::max(n, 0)), compiled_formula{});
  state().parser_message.clear();
  ++state().sets_begun;
}

void PARSE_FUNCTION(int i, std::string_view text, const std::vector<std::string>& names) {
  if (i < 1 || i > static_cast<int>(state().Comp.size())) {
    set_parser_message("*** Parser error: Function number " + std::to_string(i) + " out of range");
    return;
  }
  const condensed_formula formula = condense(text);
  CHECK_FUNCTION_SYNTAX(formula, names);
  if (state().parser_message.empty()) COMPILE_FUNCTION(i, formula, names);
}

std::string FUNCTION_PARSER_MESSAGE() { return state().parser_message; }

int VARIABLE_INDEX(std::string_view text, const std::vector<std::string>& names, int* first, int* next) {
  text = trim_trailing_blanks(text);
  if (text.empty()) return 0;
  const std::size_t start = text.find_first_not_of(' ');
  std::size_t end = text.find_first_of(kNameEnds, start);
  if (end == std::string_view::npos) end = text.size();
  if (first) *first = static_cast<int>(start) + 1;
  if (next) *next = static_cast<int>(end) + 1;
  const std::string_view name = text.substr(start, end - start);
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (trim_trailing_blanks(names[k]) == name) return static_cast<int>(k) + 1;
  }
  return 0;
}

compiled_formula* function_parser_formula(int i) {
  if (i < 1 || i > static_cast<int>(state().Comp.size())) return nullptr;
  return &state().Comp[static_cast<std::size_t>(i - 1)];
}

int formula_set_number() { return state().sets_begun; }

}  // namespace tervalix
