// The edit-descriptor formatter. A format text is parsed into a tree of items
// (data descriptors, position and literal items, groups with repeat counts),
// then run over the values the way a Fortran formatted WRITE runs: output
// stops at the first data descriptor (or colon) with no value left, and while
// values remain after the end of the format, a new record begins and the
// format is taken up again at its last outermost group. Numbers are rounded
// from their exact binary value, to the nearest with ties to even, as
// std::to_chars rounds them (most through one rounded product, below); the
// texts follow gfortran's. A format that asks too many digits or would write
// too much is refused.
#include "numeric_text/edit_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "numeric_text/exact_powers_of_ten.h"

namespace tervalix {

namespace {

// Bounds on what a format may ask: digits of a conversion (d, m, e and the
// scale factor k) and, for one pass through the format, its output (see
// pass_size). Formats are part of the code; these only keep a faulty one from
// running for hours or taking all memory.
constexpr int kMaxDigits = 1000;
constexpr std::int64_t kMaxPassOutput = std::int64_t{1} << 20;

// Room for one conversion: the 309 whole digits of the largest double, the
// decimals and the scale factor's digits, sign, point and exponent.
constexpr std::size_t kConversionRoom = 2 * kMaxDigits + 400;

// Most values are rounded rightly by one multiplication or division: m 10^s
// is taken within half a unit in its last place of the exact product, so
// where it lies further than that from a half, and below 2^53, the whole
// number nearest to the exact product is known without the exact decimal
// expansion that std::to_chars works out. std::to_chars decides the rest:
// values near a tie, larger powers of ten and longer digit strings.
constexpr auto& kPowersOfTen = kExactPowersOfTen<double>;
constexpr int kLargestExactPower = static_cast<int>(kPowersOfTen.size()) - 1;
constexpr int kMostQuickDigits = 15;

// The whole number nearest to m 10^s for m >= 0, where one rounded product
// tells it.
bool nearest_whole_of_scaled(double m, int s, std::uint64_t& nearest) {
  if (s < -kLargestExactPower || s > kLargestExactPower) return false;
  const double power = kPowersOfTen[static_cast<std::size_t>(s >= 0 ? s : -s)];
  const double scaled = s >= 0 ? m * power : m / power;
  if (!(scaled < 0x1p53)) return false;
  const auto whole = static_cast<std::int64_t>(scaled);
  const double above_half = (scaled - static_cast<double>(whole)) - 0.5;  // the difference is exact
  if (std::fabs(above_half) <= scaled * 0x1p-52) return false;
  nearest = static_cast<std::uint64_t>(whole) + (above_half > 0.0 ? 1 : 0);
  return true;
}

std::uint64_t power_of_ten(int n) { return static_cast<std::uint64_t>(kPowersOfTen[static_cast<std::size_t>(n)]); }

std::string_view decimal_text(std::uint64_t n, char (&buffer)[24]) {
  return {buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, n).ptr - buffer)};
}

// floor(e log10(2)) for the binary exponents of a double, in whole numbers
// (78913 / 2^18 is log10(2) close enough for them).
constexpr int floor_log10_of_power_of_two(int e) { return (e * 78913) >> 18; }

// significant_digits of m > 0 where one rounded product tells the digits.
bool significant_digits_quickly(double m, int count, decimal_digits& result) {
  if (count > kMostQuickDigits) return false;
  // The decimal exponent from the binary one, at most one too small; the
  // digit count of the rounded number tells.
  int exponent = floor_log10_of_power_of_two(std::ilogb(m));
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::uint64_t n = 0;
    if (!nearest_whole_of_scaled(m, count - 1 - exponent, n)) return false;
    if (n > power_of_ten(count)) {
      ++exponent;
    } else if (n < power_of_ten(count - 1)) {
      --exponent;
    } else {
      if (n == power_of_ten(count)) {  // rounded up to the next power
        n = power_of_ten(count - 1);
        ++exponent;
      }
      char buffer[24];
      result.digits = decimal_text(n, buffer);
      result.exponent = exponent + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

decimal_digits significant_digits(double x, int count) {
  if (count < 1 || count > 2 * kMaxDigits) throw std::invalid_argument("significant_digits: bad digit count");
  decimal_digits result;
  const double magnitude = std::fabs(x);
  if (magnitude == 0.0 || !std::isfinite(magnitude)) {
    result.digits.assign(static_cast<std::size_t>(count), '0');
    return result;
  }
  if (significant_digits_quickly(magnitude, count, result)) return result;
  // "d.ddde+XX"
  char buffer[kConversionRoom];
  const char* const text = buffer;
  const char* end =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, count - 1).ptr;
  const char* e = std::find(text, end, 'e');
  result.digits.reserve(static_cast<std::size_t>(count));
  result.digits += buffer[0];
  if (count > 1) result.digits.append(text + 2, e);
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  result.exponent = exponent + 1;
  return result;
}

namespace {

// ---------------------------------------------------------------- fields ---

// A field is built in a buffer of its own and appended to the text once,
// justified: a graph writes hundreds of thousands of fields, and one append
// for each costs less than one for each of its pieces. The buffer holds the
// longest conversion a format may ask (kConversionRoom) with its exponent.
class field_text {
 public:
  void add(char c) { add(1, c); }
  void add(std::string_view text) {
    if (text.empty()) return;
    make_room(text.size());
    std::memcpy(chars_.data() + size_, text.data(), text.size());
    size_ += text.size();
  }
  void add(std::size_t count, char c) {
    make_room(count);
    std::memset(chars_.data() + size_, c, count);
    size_ += count;
  }
  void erase_at(std::size_t at) {
    std::memmove(chars_.data() + at, chars_.data() + at + 1, size_ - at - 1);
    --size_;
  }
  char operator[](std::size_t at) const { return chars_[at]; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  // The formats' bounds keep every field within the buffer.
  void make_room(std::size_t count) const {
    if (count > chars_.size() - size_) throw std::length_error("edit format: a field longer than its buffer");
  }

  std::array<char, 2 * kConversionRoom> chars_;
  std::size_t size_ = 0;
};

void append_stars(std::string& to, int width) { to.append(static_cast<std::size_t>(width > 0 ? width : 1), '*'); }

// Appends the field right-justified in `width` characters (as it stands
// where width <= 0); a field wider than that becomes stars.
void append_justified(std::string& to, const field_text& field, int width) {
  if (width <= 0) {
    to += field.view();
    return;
  }
  const auto room = static_cast<std::size_t>(width);
  if (field.size() > room) return append_stars(to, width);
  const std::size_t start = to.size();
  to.resize(start + room, ' ');
  std::memcpy(to.data() + start + (room - field.size()), field.view().data(), field.size());
}

// digits_down_to for a place above the units (F editing with a negative
// scale factor larger than its decimals): rounded through significant digits.
decimal_digits digits_above_the_units(double magnitude, int place) {
  decimal_digits result;
  result.exponent = place;
  const int lead = significant_digits(magnitude, 17).exponent;
  const int count = lead - place;
  if (count >= 1) {
    result = significant_digits(magnitude, count);
    // A carry into a new leading digit leaves the last place one short.
    if (result.exponent > lead) result.digits += '0';
    return result;
  }
  if (count == 0) {
    // magnitude < 10^place: it rounds up to 10^place only above the half.
    const decimal_digits many = significant_digits(magnitude, 60);
    const bool above_half =
        many.exponent > lead || many.digits[0] > '5' ||
        (many.digits[0] == '5' && many.digits.find_first_not_of('0', 1) != std::string::npos);
    if (above_half) {
      result.digits = "1";
      result.exponent = place + 1;
    }
  }
  return result;
}

// |x| rounded to a multiple of 10^place: the digits from the leading one down
// to the 10^place digit, |x| ~ 0.digits x 10^exponent. Empty digits: zero.
decimal_digits digits_down_to(double magnitude, int place) {
  decimal_digits result;
  result.exponent = place;
  if (magnitude == 0.0) return result;
  if (place > 0) return digits_above_the_units(magnitude, place);
  // One fixed-point conversion with -place decimals: "123.4500" or "0.0012".
  char buffer[kConversionRoom];
  const char* const text = buffer;
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, -place).ptr;
  const char* point = std::find(text, end, '.');
  if (buffer[0] != '0') {
    result.exponent = static_cast<int>(point - buffer);
    result.digits.assign(text, point);
    if (point != end) result.digits.append(point + 1, end);
    return result;
  }
  const char* first = point == end ? end : std::find_if(point + 1, end, [](char c) { return c != '0'; });
  if (first == end) return result;  // rounded to zero
  result.exponent = -static_cast<int>(first - point - 1);
  result.digits.assign(first, end);
  return result;
}

// NaN and the infinities in a field of F, E or G editing.
void special_field(std::string& to, double x, int width) {
  field_text field;
  if (std::isnan(x)) {
    field.add("NaN");
  } else if (x < 0) {
    field.add(width >= 9 ? "-Infinity" : "-Inf");
  } else {
    field.add(width >= 8 ? "Infinity" : "Inf");
  }
  append_justified(to, field, width);
}

void integer_field(std::string& to, long long value, int width, int min_digits) {
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char buffer[24];
  const std::string_view digits =
      (magnitude == 0 && min_digits == 0) ? std::string_view() : decimal_text(magnitude, buffer);
  field_text field;
  if (value < 0) field.add('-');
  if (min_digits > static_cast<int>(digits.size())) field.add(static_cast<std::size_t>(min_digits) - digits.size(), '0');
  field.add(digits);
  append_justified(to, field, width);
}

// What std::to_chars(m, fixed, decimals) writes, for m >= 0, where one
// rounded product tells the digits.
bool add_fixed_quickly(field_text& field, double m, int decimals) {
  std::uint64_t n = 0;
  if (!nearest_whole_of_scaled(m, decimals, n)) return false;
  char buffer[24];
  const std::string_view digits = decimal_text(n, buffer);
  const auto fraction = static_cast<std::size_t>(decimals);
  if (fraction == 0) {
    field.add(digits);
  } else if (digits.size() <= fraction) {
    field.add("0.");
    field.add(fraction - digits.size(), '0');
    field.add(digits);
  } else {
    field.add(digits.substr(0, digits.size() - fraction));
    field.add('.');
    field.add(digits.substr(digits.size() - fraction));
  }
  return true;
}

// The digits of |x| in F editing with scale factor k and d decimals, the
// point included: "123.4500", "0.0012", "7.". Without a scale factor they are
// one fixed-point conversion; with one, |x| is rounded at the 10^-(d+k) place
// and the point moved k places.
void add_fixed_digits(field_text& field, double magnitude, int decimals, int scale) {
  if (scale == 0) {
    if (!add_fixed_quickly(field, magnitude, decimals)) {
      char buffer[kConversionRoom];
      const char* end =
          std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, decimals).ptr;
      field.add(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }
    if (decimals == 0) field.add('.');
    return;
  }
  const decimal_digits rounded = digits_down_to(magnitude, -(decimals + scale));
  const int point = rounded.exponent + scale;  // digits before the point
  const std::string_view digits = rounded.digits;
  if (digits.empty()) {
    field.add("0.");
    field.add(static_cast<std::size_t>(decimals), '0');
  } else if (point > 0) {
    field.add(digits.substr(0, static_cast<std::size_t>(point)));
    field.add('.');
    field.add(digits.substr(std::min(digits.size(), static_cast<std::size_t>(point))));
  } else {
    field.add("0.");
    field.add(static_cast<std::size_t>(-point), '0');
    field.add(digits);
  }
}

// The text of Fw.d with scale factor k, not yet justified: the value times
// 10^k with d decimals. Width 0 gives the shortest text.
void add_fixed_field(field_text& field, double x, int width, int decimals, int scale) {
  if (std::signbit(x)) field.add('-');
  const std::size_t digits = field.size();
  add_fixed_digits(field, std::fabs(x), decimals, scale);
  // The zero before the point is optional: it goes where it does not fit.
  if (decimals > 0 && field[digits] == '0' && (width == 0 || static_cast<int>(field.size()) > width))
    field.erase_at(digits);
}

void fixed_field(std::string& to, double x, int width, int decimals, int scale) {
  if (!std::isfinite(x)) return special_field(to, x, width);
  field_text field;
  add_fixed_field(field, x, width, decimals, scale);
  append_justified(to, field, width);
}

// Adds the exponent part of E editing: "E+05", "+105", or with a digit count
// "E+005", where exponent_length finds room for it.
void add_exponent(field_text& field, int exponent, int digits, char letter) {
  const int magnitude = std::abs(exponent);
  const char sign = exponent < 0 ? '-' : '+';
  char buffer[24];
  const std::string_view number = decimal_text(static_cast<std::uint64_t>(magnitude), buffer);
  if (digits > 0) {
    field.add(letter);
    field.add(sign);
    field.add(static_cast<std::size_t>(digits) - number.size(), '0');
  } else if (magnitude <= 99) {
    field.add(letter);
    field.add(sign);
    if (magnitude < 10) field.add('0');
  } else {
    field.add(sign);
  }
  field.add(number);
}

// The length of the exponent part of E editing, or 0 when the field has no
// room for it.
std::size_t exponent_length(int exponent, int digits) {
  const int magnitude = std::abs(exponent);
  int number = 1;
  for (int rest = magnitude; rest >= 10; rest /= 10) ++number;
  if (digits > 0) return number > digits ? 0 : static_cast<std::size_t>(digits) + 2;
  return magnitude <= 999 ? 4 : 0;
}

// Ew.d (or Dw.d), Ew.dEe with scale factor k: k digits before the point when
// k > 0, else -k zeros after it; d + 1 significant digits when k > 0, d + k
// otherwise.
void exponent_field(std::string& to, double x, int width, int decimals, int exponent_digits, int scale,
                    char letter) {
  if (!std::isfinite(x)) return special_field(to, x, width);
  const int count = scale <= 0 ? decimals + scale : decimals + 1;
  if (scale <= -decimals || scale >= decimals + 2 || count < 1) return append_stars(to, width);
  const decimal_digits rounded = significant_digits(x, count);
  const int shown_exponent = x == 0.0 ? 0 : rounded.exponent - scale;
  const std::size_t exponent = exponent_length(shown_exponent, exponent_digits);
  if (exponent == 0) return append_stars(to, width);
  field_text field;
  if (std::signbit(x)) field.add('-');
  const std::string_view digits = rounded.digits;
  if (scale <= 0) {
    // The zero before the point only where the field has room for it.
    const std::size_t length = field.size() + 1 + static_cast<std::size_t>(-scale) + digits.size() + exponent;
    if (static_cast<int>(length) < width) field.add('0');
    field.add('.');
    field.add(static_cast<std::size_t>(-scale), '0');
    field.add(digits);
  } else {
    const auto before_point = std::min(digits.size(), static_cast<std::size_t>(scale));
    field.add(digits.substr(0, before_point));
    field.add('.');
    field.add(digits.substr(before_point));
  }
  add_exponent(field, shown_exponent, exponent_digits, letter);
  append_justified(to, field, width);
}

// The limits of G editing's choice of form for d digits in the value's own
// precision (see general_fixed_decimals): 10^d, the lower bound of F form and
// the upper bound of each s, made by the same operations in the same order as
// gfortran makes them for every value.
template <class Real>
struct general_limits {
  Real exp_d = 1;
  Real lowest = 0;
  std::vector<Real> bounds;  // 10^s (1 - 0.5 10^-d), s = 0 .. d - 1
};

template <class Real>
general_limits<Real> make_general_limits(int d) {
  general_limits<Real> limits;
  for (int i = 0; i < d; ++i) limits.exp_d *= 10;
  const Real r = 0.5;
  const Real r_sc = 1 - r / limits.exp_d;
  limits.lowest = static_cast<Real>(0.1 * r_sc);
  limits.bounds.reserve(static_cast<std::size_t>(d));
  Real power = 1;
  for (int s = 0; s < d; ++s, power *= 10) limits.bounds.push_back(power * r_sc);
  return limits;
}

// The limits of the digit counts that formats ask (list-directed output
// asks 9 and 17), made once; others are made when asked.
constexpr int kTabledGeneralDigits = 17;

template <class Real>
const general_limits<Real>& tabled_general_limits(int d) {
  static const auto table = [] {
    std::array<general_limits<Real>, kTabledGeneralDigits + 1> limits;
    for (int digits = 1; digits <= kTabledGeneralDigits; ++digits)
      limits[static_cast<std::size_t>(digits)] = make_general_limits<Real>(digits);
    return limits;
  }();
  return table[static_cast<std::size_t>(d)];
}

// The decimals of G editing's F form for |x| = m with d digits, or -1 for
// the E form. F form with d - s decimals covers
//   10^(s-1) (1 - 0.5 10^-d) <= m < 10^s (1 - 0.5 10^-d),  s = 0 .. d,
// whose limits are where rounding to d digits carries into a new digit; the
// limits are computed in the value's own precision, as gfortran does, so a
// float and a double of one decimal may fall on different sides.
template <class Real>
int fixed_decimals_within(const general_limits<Real>& limits, Real m, int d) {
  const Real r = 0.5;
  if (m < limits.lowest || r >= limits.exp_d - m) return -1;
  int s = 0;
  while (s < d && m >= limits.bounds[static_cast<std::size_t>(s)]) ++s;
  return d - s;
}

template <class Real>
int general_fixed_decimals(Real m, int d) {
  if (d == 0) return -1;
  if (m == 0) return d - 1;
  if (d <= kTabledGeneralDigits) return fixed_decimals_within(tabled_general_limits<Real>(d), m, d);
  return fixed_decimals_within(make_general_limits<Real>(d), m, d);
}

// G editing: the F form chosen above with the exponent's room left blank,
// else E form with the scale factor. `e_form_decimals` lets list-directed
// output ask for fewer decimals in E form than the standard descriptor writes.
void general_field(std::string& to, double x, bool single, int width, int digits, int exponent_digits,
                   int scale, int e_form_decimals) {
  if (!std::isfinite(x)) return special_field(to, x, width);
  const int blanks = exponent_digits > 0 ? exponent_digits + 2 : 4;
  const int decimals = single ? general_fixed_decimals(std::fabs(static_cast<float>(x)), digits)
                              : general_fixed_decimals(std::fabs(x), digits);
  if (decimals < 0) return exponent_field(to, x, width, e_form_decimals, exponent_digits, scale, 'E');
  if (width <= blanks) return append_stars(to, width);
  field_text field;
  add_fixed_field(field, x, width - blanks, decimals, 0);
  // A number that does not fit fills its field with stars.
  if (static_cast<int>(field.size()) > width - blanks) return append_stars(to, width);
  field.add(static_cast<std::size_t>(blanks), ' ');
  append_justified(to, field, width);
}

std::optional<double> real_value(const FormatValue& value) {
  if (const auto* f = std::get_if<float>(&value)) return static_cast<double>(*f);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* i = std::get_if<int>(&value)) return static_cast<double>(*i);
  if (const auto* l = std::get_if<long long>(&value)) return static_cast<double>(*l);
  return std::nullopt;
}

std::optional<long long> integer_value(const FormatValue& value) {
  if (const auto* i = std::get_if<int>(&value)) return *i;
  if (const auto* l = std::get_if<long long>(&value)) return *l;
  return std::nullopt;
}

// ---------------------------------------------------------------- format ---

enum class Kind {
  // data descriptors: each takes one value
  integer, fixed, exponent, exponent_d, general, logical, character,
  // the rest take none
  literal, skip, tab, tab_left, tab_right, scale, slash, colon, group
};

struct Item {
  Kind kind = Kind::literal;
  int repeat = 1;
  int width = -1;     // -1 where absent
  int decimals = -1;  // d, or m of Iw.m
  int exponent_digits = -1;
  int count = 0;      // nX, Tn, kP
  std::string text;   // a literal
  std::vector<Item> items;  // a group
};

bool takes_value(Kind kind) { return kind <= Kind::character; }

struct FormatText {
  std::string_view text;
  std::size_t pos = 0;
};

[[noreturn]] void bad_format(const FormatText& format, const std::string& why) {
  throw std::invalid_argument("Bad format \"" + std::string(format.text) + "\": " + why);
}

char peek(FormatText& format) {
  while (format.pos < format.text.size() && format.text[format.pos] == ' ') ++format.pos;
  if (format.pos >= format.text.size()) return '\0';
  const char c = format.text[format.pos];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::optional<int> read_number(FormatText& format) {
  const char first = peek(format);
  if (first < '0' || first > '9') return std::nullopt;
  int value = 0;
  while (true) {
    const char c = peek(format);
    if (c < '0' || c > '9') break;
    if (value > 100000) bad_format(format, "number too large");
    value = value * 10 + (c - '0');
    ++format.pos;
  }
  return value;
}

int required_number(FormatText& format, const char* what) {
  const std::optional<int> value = read_number(format);
  if (!value) bad_format(format, std::string("missing ") + what);
  return *value;
}

// A digit count (d, m, e or a scale factor) within what a conversion is asked.
int bounded_digits(FormatText& format, int count) {
  if (count > kMaxDigits || count < -kMaxDigits) bad_format(format, "too many digits asked");
  return count;
}

// ".d" after a descriptor's width; required or not.
int read_decimals(FormatText& format, bool required) {
  if (peek(format) != '.') {
    if (required) bad_format(format, "missing .d");
    return -1;
  }
  ++format.pos;
  return bounded_digits(format, required_number(format, "digits after the point"));
}

std::string read_literal(FormatText& format) {
  const char quote = format.text[format.pos++];
  std::string text;
  while (true) {
    if (format.pos >= format.text.size()) bad_format(format, "unclosed literal");
    const char c = format.text[format.pos++];
    if (c == quote) {
      if (format.pos < format.text.size() && format.text[format.pos] == quote) {
        text += quote;
        ++format.pos;
        continue;
      }
      return text;
    }
    text += c;
  }
}

std::vector<Item> parse_list(FormatText& format, bool nested);

Item parse_descriptor(FormatText& format, char letter, int repeat) {
  Item item;
  item.repeat = repeat;
  switch (letter) {
    case 'I':
      item.kind = Kind::integer;
      item.width = required_number(format, "width");
      item.decimals = read_decimals(format, false);
      break;
    case 'F':
      item.kind = Kind::fixed;
      item.width = required_number(format, "width");
      item.decimals = read_decimals(format, true);
      break;
    case 'E':
    case 'D':
    case 'G':
      item.kind = letter == 'E' ? Kind::exponent : letter == 'D' ? Kind::exponent_d : Kind::general;
      item.width = required_number(format, "width");
      if (item.width == 0) bad_format(format, "zero width");
      item.decimals = read_decimals(format, true);
      if (letter != 'D' && peek(format) == 'E') {
        ++format.pos;
        item.exponent_digits = bounded_digits(format, required_number(format, "exponent digits"));
        if (item.exponent_digits == 0) bad_format(format, "zero exponent digits");
      }
      break;
    case 'L':
      item.kind = Kind::logical;
      item.width = required_number(format, "width");
      break;
    case 'A':
      item.kind = Kind::character;
      item.width = read_number(format).value_or(-1);
      break;
    case 'X':
      item.kind = Kind::skip;
      item.count = repeat;
      item.repeat = 1;
      break;
    case 'T':
      if (peek(format) == 'L' || peek(format) == 'R') {
        item.kind = peek(format) == 'L' ? Kind::tab_left : Kind::tab_right;
        ++format.pos;
      } else {
        item.kind = Kind::tab;
      }
      item.count = required_number(format, "position");
      break;
    default:
      bad_format(format, std::string("unknown descriptor ") + letter);
  }
  return item;
}

Item parse_item(FormatText& format) {
  const char c = peek(format);
  if (c == '\'' || c == '"') {
    Item item;
    item.kind = Kind::literal;
    item.text = read_literal(format);
    return item;
  }
  if (c == ':') {
    ++format.pos;
    Item item;
    item.kind = Kind::colon;
    return item;
  }
  int sign = 1;
  if (c == '-' || c == '+') {
    sign = c == '-' ? -1 : 1;
    ++format.pos;
  }
  const std::optional<int> number = read_number(format);
  if (sign < 0 && !number) bad_format(format, "sign without a number");
  const char next = peek(format);
  if (next == 'P') {
    if (!number) bad_format(format, "P without a scale factor");
    ++format.pos;
    Item item;
    item.kind = Kind::scale;
    item.count = bounded_digits(format, sign * *number);
    return item;
  }
  if (sign < 0) bad_format(format, "negative repeat count");
  const int repeat = number.value_or(1);
  if (number && repeat == 0) bad_format(format, "zero repeat count");
  if (next == '/') {
    ++format.pos;
    Item item;
    item.kind = Kind::slash;
    item.repeat = repeat;
    return item;
  }
  if (next == '(') {
    ++format.pos;
    Item item;
    item.kind = Kind::group;
    item.repeat = repeat;
    item.items = parse_list(format, true);
    return item;
  }
  if (next == '\0') bad_format(format, "unexpected end");
  ++format.pos;
  return parse_descriptor(format, next, repeat);
}

std::vector<Item> parse_list(FormatText& format, bool nested) {
  std::vector<Item> items;
  while (true) {
    const char c = peek(format);
    if (c == '\0') {
      if (nested) bad_format(format, "missing )");
      return items;
    }
    if (c == ')') {
      if (!nested) bad_format(format, "unbalanced )");
      ++format.pos;
      return items;
    }
    if (c == ',') {
      ++format.pos;
      continue;
    }
    items.push_back(parse_item(format));
  }
}

// At most what one pass through the items writes: its characters, with the
// end of a record and each repetition of a group counting as one, so that
// nested repeat counts over empty groups are bounded too. Saturates just above
// kMaxPassOutput.
std::int64_t pass_size(const std::vector<Item>& items) {
  std::int64_t size = 0;
  for (const Item& item : items) {
    std::int64_t one = 1;
    if (item.kind == Kind::group) {
      one += pass_size(item.items);
    } else if (item.kind == Kind::literal) {
      one = std::max<std::int64_t>(1, static_cast<std::int64_t>(item.text.size()));
    } else if (item.kind == Kind::skip || item.kind == Kind::tab || item.kind == Kind::tab_right) {
      one = std::max(1, item.count);
    } else if (takes_value(item.kind)) {
      one = std::max(1, item.width);
    }
    size += std::min(item.repeat * one, kMaxPassOutput + 1);
    if (size > kMaxPassOutput) return size;
  }
  return size;
}

std::vector<Item> parse_items(std::string_view text) {
  FormatText format{text};
  // The outer parentheses are optional.
  if (peek(format) == '(') {
    std::size_t depth = 0;
    std::size_t close = std::string_view::npos;
    char quote = 0;
    for (std::size_t i = format.pos; i < text.size(); ++i) {
      const char c = text[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    if (close != std::string_view::npos && text.find_first_not_of(' ', close + 1) == std::string_view::npos) {
      ++format.pos;
      std::vector<Item> items = parse_list(format, true);
      return items;
    }
  }
  return parse_list(format, false);
}

std::vector<Item> parse_format(std::string_view text) {
  std::vector<Item> items = parse_items(text);
  if (pass_size(items) > kMaxPassOutput) bad_format(FormatText{text}, "writes too much");
  return items;
}

bool has_data_descriptor(const std::vector<Item>& items) {
  for (const Item& item : items) {
    if (takes_value(item.kind) || (item.kind == Kind::group && has_data_descriptor(item.items))) return true;
  }
  return false;
}

// ----------------------------------------------------------------- output ---

// The records are written straight onto the end of the caller's text: the
// finished ones each followed by '\n', then the record being written, which
// begins at line_start.
struct Output {
  Output(std::string& to, std::span<const FormatValue> all) : values(all), text(to), line_start(to.size()) {}
  std::span<const FormatValue> values;
  std::size_t next = 0;
  int scale = 0;
  std::string& text;
  std::size_t line_start;
  std::size_t column = 0;
};

void put_text(Output& out, const std::string& text) {
  const std::size_t at = out.line_start + out.column;
  if (out.text.size() < at) out.text.resize(at, ' ');
  out.text.replace(at, std::min(text.size(), out.text.size() - at), text);
  out.column += text.size();
}

void end_record(Output& out) {
  out.text += '\n';
  out.line_start = out.text.size();
  out.column = 0;
}

std::string character_field(const std::string& text, int width) {
  if (width < 0) return text;
  if (static_cast<int>(text.size()) >= width) return text.substr(0, static_cast<std::size_t>(width));
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

void append_value(std::string& to, const Item& item, const FormatValue& value, int scale) {
  switch (item.kind) {
    case Kind::integer: {
      const std::optional<long long> number = integer_value(value);
      if (!number) return append_stars(to, item.width);
      return integer_field(to, *number, item.width, item.decimals);
    }
    case Kind::logical: {
      const auto* flag = std::get_if<bool>(&value);
      if (!flag) return append_stars(to, item.width);
      to.append(static_cast<std::size_t>(item.width > 1 ? item.width - 1 : 0), ' ');
      to += *flag ? 'T' : 'F';
      return;
    }
    case Kind::character: {
      const auto* text = std::get_if<std::string>(&value);
      if (!text) return append_stars(to, item.width);
      to += character_field(*text, item.width);
      return;
    }
    default:
      break;
  }
  const std::optional<double> number = real_value(value);
  if (!number) return append_stars(to, item.width);
  switch (item.kind) {
    case Kind::fixed:
      return fixed_field(to, *number, item.width, item.decimals, scale);
    case Kind::exponent:
      return exponent_field(to, *number, item.width, item.decimals, item.exponent_digits, scale, 'E');
    case Kind::exponent_d:
      return exponent_field(to, *number, item.width, item.decimals, -1, scale, 'D');
    default:
      return general_field(to, *number, std::holds_alternative<float>(value), item.width, item.decimals,
                           item.exponent_digits, scale, item.decimals);
  }
}

// A value's field at the current column: appended where the record ends
// there (the usual case), else laid over what an earlier tab left.
void put_value(Output& out, const Item& item, const FormatValue& value) {
  const std::size_t at = out.line_start + out.column;
  if (out.text.size() > at) {
    std::string field;
    append_value(field, item, value, out.scale);
    return put_text(out, field);
  }
  out.text.resize(at, ' ');
  append_value(out.text, item, value, out.scale);
  out.column = out.text.size() - out.line_start;
}

enum class Flow { go_on, stop };

Flow run_items(Output& out, const std::vector<Item>& items, std::size_t first);

Flow run_item(Output& out, const Item& item) {
  switch (item.kind) {
    case Kind::group:
      for (int i = 0; i < item.repeat; ++i) {
        if (run_items(out, item.items, 0) == Flow::stop) return Flow::stop;
      }
      return Flow::go_on;
    case Kind::colon:
      return out.next < out.values.size() ? Flow::go_on : Flow::stop;
    case Kind::literal:
      put_text(out, item.text);
      return Flow::go_on;
    case Kind::skip:
    case Kind::tab_right:
      out.column += static_cast<std::size_t>(item.count);
      return Flow::go_on;
    case Kind::tab:
      out.column = item.count > 0 ? static_cast<std::size_t>(item.count) - 1 : 0;
      return Flow::go_on;
    case Kind::tab_left:
      out.column = out.column > static_cast<std::size_t>(item.count) ? out.column - static_cast<std::size_t>(item.count) : 0;
      return Flow::go_on;
    case Kind::scale:
      out.scale = item.count;
      return Flow::go_on;
    case Kind::slash:
      for (int i = 0; i < item.repeat; ++i) end_record(out);
      return Flow::go_on;
    default:
      for (int i = 0; i < item.repeat; ++i) {
        if (out.next >= out.values.size()) return Flow::stop;
        put_value(out, item, out.values[out.next++]);
      }
      return Flow::go_on;
  }
}

Flow run_items(Output& out, const std::vector<Item>& items, std::size_t first) {
  for (std::size_t i = first; i < items.size(); ++i) {
    if (run_item(out, items[i]) == Flow::stop) return Flow::stop;
  }
  return Flow::go_on;
}

// Where the format is taken up again: its last outermost group, else its start.
std::size_t reversion_point(const std::vector<Item>& items) {
  for (std::size_t i = items.size(); i-- > 0;) {
    if (items[i].kind == Kind::group) return i;
  }
  return 0;
}

// ------------------------------------------------------- list-directed ---

// gfortran writes a list-directed real as 1PG with 9 (float) or 17 (double)
// significant digits in both forms.
void list_real(std::string& to, double x, bool single, int width, int digits, int exponent_digits) {
  general_field(to, x, single, width, digits, exponent_digits, 1, digits - 1);
}

void append_list_item(std::string& to, const FormatValue& value) {
  if (const auto* i = std::get_if<int>(&value)) return integer_field(to, *i, 11, -1);
  if (const auto* l = std::get_if<long long>(&value)) return integer_field(to, *l, 20, -1);
  if (const auto* b = std::get_if<bool>(&value)) {
    to += *b ? 'T' : 'F';
    return;
  }
  if (const auto* f = std::get_if<float>(&value)) return list_real(to, *f, true, 16, 9, 2);
  if (const auto* d = std::get_if<double>(&value)) return list_real(to, *d, false, 25, 17, 3);
  to += std::get<std::string>(value);
}

// The items of the format, parsed once for a run of calls with the same
// format (a graph or a listing writes thousands of values with one format).
// The thread's cache holds no session's data: any session may share it.
const std::vector<Item>& parsed_format(std::string_view format) {
  thread_local std::string last_format;
  thread_local std::vector<Item> last_items;
  if (last_format.empty() || format != last_format) {
    last_items = parse_format(format);
    last_format = format;
  }
  return last_items;
}

}  // namespace

void append_edit_format(std::string& text, std::string_view format, std::span<const FormatValue> values) {
  const std::vector<Item>& items = parsed_format(format);
  Output out(text, values);
  Flow flow = run_items(out, items, 0);
  if (flow == Flow::go_on && out.next < values.size() && has_data_descriptor(items)) {
    const std::size_t restart = reversion_point(items);
    while (flow == Flow::go_on && out.next < values.size()) {
      const std::size_t before = out.next;
      end_record(out);
      flow = run_items(out, items, restart);
      if (out.next == before) break;  // the reused part takes no values
    }
  }
}

std::string edit_format(std::string_view format, const std::vector<FormatValue>& values) {
  std::string text;
  append_edit_format(text, format, values);
  return text;
}

std::string list_directed_word(const FormatValue& value) {
  std::string field;
  append_list_item(field, value);
  field.erase(field.find_last_not_of(' ') + 1);
  field.erase(0, field.find_first_not_of(' '));
  return field;
}

std::string list_directed(const std::vector<FormatValue>& values) {
  if (values.empty()) return "";
  std::string text = " ";
  bool previous_was_text = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool is_text = std::holds_alternative<std::string>(values[i]);
    if (i > 0 && !(previous_was_text && is_text)) text += ' ';
    append_list_item(text, values[i]);
    previous_was_text = is_text;
  }
  return text;
}

}  // namespace tervalix
