// ln 2 and the constants derived from it, one name per value. The analyses do
// not all take ln 2 at full precision: each method keeps the value its results
// were always computed with, and the comment says who takes it and why it
// differs from the others.
#pragma once

#include <numbers>

namespace tervalix {

// ln 2 at full double precision: the pulse programs' elimination rates.
inline constexpr double kLn2 = std::numbers::ln2;

// ln 2 cut after eight decimals (not rounded), with 1/ln 2 and ln 2/sqrt 2 to
// eight decimals: the pulse secretion model and the signal-response model
// take exactly these, so their fits reproduce to the last digit.
inline constexpr double kLn2Eight = 0.69314718;
inline constexpr double kInvLn2Eight = 1.44269504;
inline constexpr double kLn2OverRoot2Eight = 0.49012907;

// ln 2 rounded to eight decimals: Gantrelo's conversion of an intercept into
// basal secretion.
inline constexpr double kLn2RoundedEight = 0.69314719;

// ln 2 in single precision: the elimination kernels of Gold's method and
// Gantrelo's elimination test work in single precision.
inline constexpr float kLn2Single = 0.6931472f;

// Not ln 2 but close to it: the factors Deconv's peak heights were always
// computed with. The graph's clicks take the single-precision 0.69315441 (and
// 1.44268 where 1/ln 2 belongs); Quillotan's new peaks take the stored double
// 0.6931544064708892. Both stay as they are so that heights keep their digits.
inline constexpr float kGraphHeightFactor = 0.69315441f;
inline constexpr float kGraphInverseHeightFactor = 1.44268f;
inline constexpr double kQuillotanHeightFactor = 0.6931544064708892;

}  // namespace tervalix
