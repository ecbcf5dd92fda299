// The upper quantile of the F distribution that LSFIT2's confidence limits
// use, from a normal approximation: a closed formula for large degrees of
// freedom, else a search on Paulson's approximation (the one of
// numeric_utils). Unlike the pulse tests' F_QUANTILE it works in double
// precision throughout, fails with a code and a listed reason, and remembers
// its last result.
#pragma once

#include <ostream>

#include "numeric_text/numeric_utils.h"  // PAULSON_Z

namespace tervalix {

// The last F that FSTKZW found for its caller (0 before the first). It
// belongs to the caller, so that fits running at once keep their own.
struct f_quantile_memory {
  double last_result = 0.0;
};

// The value F below which a variable with n and m degrees of freedom stays
// with probability P. ierr 0 on success; 1 when P is not above 0.5, n or m is
// below 1, or no F up to about 1.0E30 reaches P (Paulson's approximation is
// bounded for small m). A failing call returns memory's last result and, with
// a listing, writes why; a successful one keeps its result there.
double FSTKZW(int n, int m, double P, int& ierr, std::ostream* listing, f_quantile_memory& memory);

}  // namespace tervalix
