// Number and date texts of the listings. A number is first rounded to 16
// significant digits, and that decimal text is then rounded again to six
// (fixed form) or seven (exponent form) digits, ties going to the even digit,
// so that halfway cases are judged on what a reader of the number would see.
#include "numeric_text/number_text.h"

#include <cmath>
#include <ctime>

#include "numeric_text/edit_format.h"

namespace tervalix {

namespace {

// Rounds a decimal digit text to `keep` digits, half to even. Returns true
// when the rounding carried into a new leading digit (the digits are then
// "1000...").
bool round_digits(std::string& digits, std::size_t keep) {
  bool up = false;
  if (digits.size() > keep) {
    const char first_dropped = digits[keep];
    const bool rest_zero = digits.find_first_not_of('0', keep + 1) == std::string::npos;
    if (first_dropped > '5' || (first_dropped == '5' && !rest_zero)) {
      up = true;
    } else if (first_dropped == '5') {
      up = (digits[keep - 1] - '0') % 2 == 1;
    }
  }
  digits.resize(keep, '0');
  if (!up) return false;
  for (std::size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  digits.resize(keep);
  return true;
}

std::string exponent_suffix(int exponent) {
  const int magnitude = std::abs(exponent);
  const std::string sign = exponent < 0 ? "-" : "+";
  if (magnitude <= 99) return "E" + sign + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
  return sign + std::to_string(magnitude);
}

std::string number_to_text(double x) {
  if (x == 0.0) return "0.00000";
  if (std::isnan(x)) return std::signbit(x) ? "-NaN" : "NaN";
  if (std::isinf(x)) return x < 0 ? "-Inf" : "Inf";
  const decimal_digits sixteen = significant_digits(x, 16);
  int exponent = sixteen.exponent;
  bool fixed = exponent >= 0 && exponent <= 6;
  std::string digits = sixteen.digits;
  if (round_digits(digits, fixed ? 6 : 7)) {
    // The rounded value is the power of ten 10^exponent: choose the form again.
    ++exponent;
    fixed = exponent >= 0 && exponent <= 6;
    digits = "1" + std::string(fixed ? 5 : 6, '0');
  }
  std::string text = x < 0 ? "-" : "";
  if (fixed) {
    const std::size_t whole = static_cast<std::size_t>(exponent);
    text += (whole == 0 ? "0" : digits.substr(0, whole)) + "." + digits.substr(whole);
  } else {
    text += digits.substr(0, 1) + "." + digits.substr(1) + exponent_suffix(exponent - 1);
  }
  return text;
}

std::string local_time_text(const char* pattern, const std::tm& when) {
  char buffer[64];
  const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &when);
  return std::string(buffer, length);
}

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm when{};
  localtime_r(&now, &when);
  return when;
}

}  // namespace

std::string REAL_TO_TEXT(float x) { return number_to_text(static_cast<double>(x)); }
std::string DOUBLE_TO_TEXT(double x) { return number_to_text(x); }
std::string INTEGER_TO_TEXT(int n) { return std::to_string(n); }

std::string date_time_stamp_of(const std::tm& when) { return local_time_text("%m/%d/%Y at %H:%M:%S", when); }
std::string yyyymmdd_of(const std::tm& when) { return local_time_text("%Y%m%d", when); }

std::string DATE_TIME_STAMP() { return date_time_stamp_of(local_now()); }
std::string TODAY_YYYYMMDD() { return yyyymmdd_of(local_now()); }

}  // namespace tervalix
