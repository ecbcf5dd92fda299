// The model's erfc and exp over many values: close to the scalar functions
// (the exp of floats the same), and each value independent of the values
// beside it.
#include <gtest/gtest.h>

#include <link.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "model/core/vector_math.h"

namespace tervalix {
namespace {

std::int64_t units_apart(double a, double b) {
  const auto x = std::bit_cast<std::int64_t>(a);
  const auto y = std::bit_cast<std::int64_t>(b);
  return x > y ? x - y : y - x;
}

std::vector<double> evenly_spaced(double from, double to, int count) {
  std::vector<double> x(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) x[i] = from + (to - from) * i / (count - 1);
  return x;
}

struct function_case {
  const char* name;
  void (*values)(std::span<const double>, std::span<double>);
  double (*scalar)(double);
  double from, to;
};

// erfc from where it is 2 to where it underflows; exp from where it rounds to
// 0 to where it overflows.
const function_case kFunctions[] = {
    {"erfc", erfc_values, [](double x) { return std::erfc(x); }, -7.0, 27.2},
    {"exp", exp_values, [](double x) { return std::exp(x); }, -745.0, 709.7},
};

TEST(VectorMath, WithinFourUnitsInTheLastPlaceOfTheScalarFunction) {
  for (const function_case& f : kFunctions) {
    std::vector<double> x = evenly_spaced(f.from, f.to, 200003);
    for (double special : {0.0, -0.0, 1e-300, -1e-300, 0.5, 1.0, 6.0}) x.push_back(special);
    std::vector<double> y(x.size());
    f.values(x, y);
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_LE(units_apart(y[i], f.scalar(x[i])), 4) << f.name << "(" << x[i] << ") = " << y[i];
    }
  }
}

#if defined(__x86_64__) && defined(__GLIBC__)
// The library is not linked but opened at the first values asked for.
TEST(VectorMath, TheVectorLibraryServesOnceValuesAreAskedFor) {
  std::vector<double> x{0.5, 1.0, 1.5};
  erfc_values(x, x);
  bool opened = false;
  dl_iterate_phdr(
      [](dl_phdr_info* library, std::size_t, void* found) {
        if (std::strstr(library->dlpi_name, "libmvec.so") != nullptr) *static_cast<bool*>(found) = true;
        return 0;
      },
      &opened);
  EXPECT_TRUE(opened);
}
#endif

// The exponential of floats has std::exp's bits at every 1009th float from
// -88 to 88 (the model's exponents lie within 40 of 0) and at the special
// values, in groups of every length from 1 to 9 (a value in any lane, a
// special one among ordinary ones), in place too.
TEST(VectorMath, FloatExpHasTheBitsOfTheScalarFunction) {
  std::vector<float> x;
  for (const float end : {88.0f, -88.0f}) {
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(end < 0 ? -0.0f : 0.0f);
         bits <= std::bit_cast<std::uint32_t>(end); bits += 1009)
      x.push_back(std::bit_cast<float>(bits));
  }
  for (float special : {-40.0f, 40.0f, 88.0f, 88.8f, -103.9f, -104.0f, INFINITY, -INFINITY, NAN, 1e-40f}) {
    x.push_back(special);
  }
  const auto same_bits = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
  std::vector<float> y(x.size());
  exp_values(std::span<const float>(x), std::span<float>(y));
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_TRUE(same_bits(y[i], std::exp(x[i]))) << "exp(" << x[i] << ") = " << y[i];
  const std::size_t specials = x.size() - 10;
  for (std::size_t length = 1; length <= 9; ++length) {
    std::vector<float> group(x.begin() + static_cast<std::ptrdiff_t>(specials - length / 2),
                             x.begin() + static_cast<std::ptrdiff_t>(specials - length / 2 + length));
    const std::vector<float> given = group;
    exp_values(std::span<const float>(group), std::span<float>(group));
    for (std::size_t i = 0; i < length; ++i) ASSERT_TRUE(same_bits(group[i], std::exp(given[i]))) << given[i];
  }
}

TEST(VectorMath, ErfcAtItsLimits) {
  std::vector<double> x{-40.0, 0.0, 27.3, 40.0, INFINITY, -INFINITY};
  erfc_values(x, x);
  EXPECT_EQ(x, (std::vector<double>{2.0, 1.0, 0.0, 0.0, 0.0, 2.0}));
}

// Every length from 1 to 9 and every offset: partial groups and values in any
// lane. In place too, as the model calls it.
TEST(VectorMath, AValueIsTheSameAloneAndAmongOthers) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> z(-6.0, 8.0);
  std::vector<double> pool(64);
  for (double& v : pool) v = z(random);
  for (const function_case& f : kFunctions) {
    for (std::size_t length = 1; length <= 9; ++length) {
      for (std::size_t offset = 0; offset + length <= pool.size(); offset += 5) {
        std::vector<double> x(pool.begin() + offset, pool.begin() + offset + length);
        std::vector<double> y(length);
        f.values(x, y);
        f.values(x, x);
        for (std::size_t i = 0; i < length; ++i) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(y[i]), std::bit_cast<std::uint64_t>(x[i])) << f.name;
          double alone = 0.0;
          f.values({&pool[offset + i], 1}, {&alone, 1});
          ASSERT_EQ(std::bit_cast<std::uint64_t>(y[i]), std::bit_cast<std::uint64_t>(alone)) << f.name;
        }
      }
    }
  }
  for (double v : pool) {
    double among = 0.0;
    erfc_values({&v, 1}, {&among, 1});
    EXPECT_EQ(std::bit_cast<std::uint64_t>(erfc_value(v)), std::bit_cast<std::uint64_t>(among));
  }
}

}  // namespace
}  // namespace tervalix
