// The powers of ten that a floating type holds exactly, for conversions
// that one rounded multiplication or division can do exactly.
#pragma once

#include <array>
#include <limits>

namespace tervalix {

// 10^0 .. 10^10 in single precision (5^10 < 2^24), 10^0 .. 10^22 in double
// (5^22 < 2^53); each product of the table's making is exact.
template <class Real>
inline constexpr auto kExactPowersOfTen = [] {
  constexpr int count = std::numeric_limits<Real>::digits == 24 ? 11 : 23;
  std::array<Real, count> powers{};
  Real power = 1;
  for (Real& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

}  // namespace tervalix
