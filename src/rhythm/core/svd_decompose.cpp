// Householder reduction to upper bidiagonal form, the accumulation of the
// right-hand and left-hand transformations, then diagonalisation by
// implicitly shifted QR iterations, in single precision and in the caller's
// arrays: the order of operations of the published procedure, whose value
// positions the periodic analysis reads.
#include "rhythm/core/svd_decompose.h"

#include <algorithm>
#include <cmath>

namespace tervalix {

namespace {

constexpr int kIterationLimit = 30;

// Element (i, j), from 1, of a matrix stored by columns.
struct float_matrix {
  std::span<float> values;
  int nm = 0;
  float& operator()(int i, int j) const { return values[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nm]; }
};

float& at(std::span<float> v, int i) { return v[static_cast<std::size_t>(i - 1)]; }
float at(std::span<const float> v, int i) { return v[static_cast<std::size_t>(i - 1)]; }

// Columns a and b of M (rows 1..rows) turned by the rotation (c, s).
void rotate_columns(const float_matrix& M, int rows, int a, int b, float c, float s) {
  for (int j = 1; j <= rows; ++j) {
    const float y = M(j, a);
    const float z = M(j, b);
    M(j, a) = y * c + z * s;
    M(j, b) = -y * s + z * c;
  }
}

// |p| with the sign of q.
float sign(float p, float q) { return q >= 0.0f ? std::fabs(p) : -std::fabs(p); }

// True when x added to anorm leaves it unchanged.
bool negligible(float x, float anorm) {
  const volatile float sum = anorm + std::fabs(x);
  return sum == anorm;
}

// Householder reduction of U (mr x nc) to upper bidiagonal form: the
// diagonal into w, the superdiagonal into rv1(2..nc) with rv1(1) = 0, the
// transformations left in U. Returns anorm, the largest |w(i)| + |rv1(i)|.
float bidiagonalise(const float_matrix& U, int mr, int nc, std::span<float> w, std::span<float> rv1) {
  float g = 0.0f;
  float scale = 0.0f;
  float anorm = 0.0f;
  int l = 1;
  for (int i = 1; i <= nc; ++i) {
    l = i + 1;
    at(rv1, i) = scale * g;
    g = 0.0f;
    float s = 0.0f;
    scale = 0.0f;
    if (i <= mr) {
      for (int k = i; k <= mr; ++k) scale += std::fabs(U(k, i));
      if (scale != 0.0f) {
        for (int k = i; k <= mr; ++k) {
          U(k, i) /= scale;
          s += U(k, i) * U(k, i);
        }
        float f = U(i, i);
        g = -sign(std::sqrt(s), f);
        const float h = f * g - s;
        U(i, i) = f - g;
        if (i != nc) {
          for (int j = l; j <= nc; ++j) {
            s = 0.0f;
            for (int k = i; k <= mr; ++k) s += U(k, i) * U(k, j);
            f = s / h;
            for (int k = i; k <= mr; ++k) U(k, j) += f * U(k, i);
          }
        }
        for (int k = i; k <= mr; ++k) U(k, i) *= scale;
      }
    }
    at(w, i) = scale * g;
    g = 0.0f;
    s = 0.0f;
    scale = 0.0f;
    if (i <= mr && i != nc) {
      for (int k = l; k <= nc; ++k) scale += std::fabs(U(i, k));
      if (scale != 0.0f) {
        for (int k = l; k <= nc; ++k) {
          U(i, k) /= scale;
          s += U(i, k) * U(i, k);
        }
        const float f = U(i, l);
        g = -sign(std::sqrt(s), f);
        const float h = f * g - s;
        U(i, l) = f - g;
        for (int k = l; k <= nc; ++k) at(rv1, k) = U(i, k) / h;
        if (i != mr) {
          for (int j = l; j <= mr; ++j) {
            s = 0.0f;
            for (int k = l; k <= nc; ++k) s += U(j, k) * U(i, k);
            for (int k = l; k <= nc; ++k) U(j, k) += s * at(rv1, k);
          }
        }
        for (int k = l; k <= nc; ++k) U(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(at(w, i)) + std::fabs(at(rv1, i)));
  }
  return anorm;
}

// Accumulates the right-hand transformations that bidiagonalise left in U
// into V (nc x nc).
void accumulate_right(const float_matrix& U, const float_matrix& V, int nc, std::span<const float> rv1) {
  float g = 0.0f;
  int l = nc + 1;
  for (int i = nc; i >= 1; --i) {
    if (i != nc) {
      if (g != 0.0f) {
        for (int j = l; j <= nc; ++j) V(j, i) = (U(i, j) / U(i, l)) / g;
        for (int j = l; j <= nc; ++j) {
          float s = 0.0f;
          for (int k = l; k <= nc; ++k) s += U(i, k) * V(k, j);
          for (int k = l; k <= nc; ++k) V(k, j) += s * V(k, i);
        }
      }
      for (int j = l; j <= nc; ++j) {
        V(i, j) = 0.0f;
        V(j, i) = 0.0f;
      }
    }
    V(i, i) = 1.0f;
    g = at(rv1, i);
    l = i;
  }
}

// Accumulates the left-hand transformations in U itself (mr x nc).
void accumulate_left(const float_matrix& U, int mr, int nc, std::span<const float> w) {
  const int mn = std::min(mr, nc);
  for (int i = mn; i >= 1; --i) {
    const int l = i + 1;
    const float g = at(w, i);
    if (i != nc) {
      for (int j = l; j <= nc; ++j) U(i, j) = 0.0f;
    }
    if (g != 0.0f) {
      if (i != mn) {
        for (int j = l; j <= nc; ++j) {
          float s = 0.0f;
          for (int k = l; k <= mr; ++k) s += U(k, i) * U(k, j);
          const float f = (s / U(i, i)) / g;
          for (int k = i; k <= mr; ++k) U(k, j) += f * U(k, i);
        }
      }
      for (int j = i; j <= mr; ++j) U(j, i) /= g;
    } else {
      for (int j = i; j <= mr; ++j) U(j, i) = 0.0f;
    }
    U(i, i) += 1.0f;
  }
}

// Diagonalises the bidiagonal form (w, rv1) by implicitly shifted QR
// iterations, rotating the columns of U and V where they are wanted; the
// singular values end non-negative in w. Returns 0, or the index k of the
// singular value that 30 iterations did not settle.
int diagonalise(const float_matrix& U, bool want_u, const float_matrix& V, bool want_v, int mr, int nc,
                std::span<float> w, std::span<float> rv1, float anorm) {
  int l = 1;
  float g = 0.0f;
  for (int k = nc; k >= 1; --k) {
    int iterations = 0;
    for (;;) {
      // Test for splitting; rv1(1) is always 0, so the search ends at l = 1
      // (even when anorm is not a number).
      bool cancel = false;
      for (l = k; l >= 1; --l) {
        if (l == 1 || negligible(at(rv1, l), anorm)) break;
        if (negligible(at(w, l - 1), anorm)) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        const int l1 = l - 1;
        float c = 0.0f;
        float s = 1.0f;
        for (int i = l; i <= k; ++i) {
          const float f = s * at(rv1, i);
          at(rv1, i) = c * at(rv1, i);
          if (negligible(f, anorm)) break;
          g = at(w, i);
          const float h = std::sqrt(f * f + g * g);
          at(w, i) = h;
          c = g / h;
          s = -f / h;
          if (want_u) rotate_columns(U, mr, l1, i, c, s);
        }
      }
      float z = at(w, k);
      if (l == k) {
        // Convergence: make the singular value non-negative.
        if (z < 0.0f) {
          at(w, k) = -z;
          if (want_v) {
            for (int j = 1; j <= nc; ++j) V(j, k) = -V(j, k);
          }
        }
        break;
      }
      if (iterations == kIterationLimit) return k;
      ++iterations;
      // Shift from the bottom 2 x 2 minor.
      float x = at(w, l);
      float y = at(w, k - 1);
      g = at(rv1, k - 1);
      float h = at(rv1, k);
      float f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0f * h * y);
      g = std::sqrt(f * f + 1.0f);
      f = ((x - z) * (x + z) + h * (y / (f + sign(g, f)) - h)) / x;
      // Next QR transformation.
      float c = 1.0f;
      float s = 1.0f;
      for (int i = l + 1; i <= k; ++i) {
        g = at(rv1, i);
        y = at(w, i);
        h = s * g;
        g = c * g;
        z = std::sqrt(f * f + h * h);
        at(rv1, i - 1) = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = -x * s + g * c;
        h = y * s;
        y = y * c;
        if (want_v) rotate_columns(V, nc, i - 1, i, c, s);
        z = std::sqrt(f * f + h * h);
        at(w, i - 1) = z;
        if (z != 0.0f) {
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        x = -s * g + c * y;
        if (want_u) rotate_columns(U, mr, i - 1, i, c, s);
      }
      at(rv1, l) = 0.0f;
      at(rv1, k) = f;
      at(w, k) = x;
    }
  }
  return 0;
}

}  // namespace

void SVD_DECOMPOSE(int nm, int mr, int nc, std::span<const float> a, std::span<float> w, bool want_u,
                   std::span<float> u, bool want_v, std::span<float> v, int& error, std::span<float> rv1) {
  const float_matrix U{u, nm};
  const float_matrix V{v, nm};
  for (int j = 1; j <= nc; ++j) {
    for (int i = 1; i <= mr; ++i) U(i, j) = a[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nm];
  }
  const float anorm = bidiagonalise(U, mr, nc, w, rv1);
  if (want_v) accumulate_right(U, V, nc, rv1);
  if (want_u) accumulate_left(U, mr, nc, w);
  error = diagonalise(U, want_u, V, want_v, mr, nc, w, rv1, anorm);
}

}  // namespace tervalix
