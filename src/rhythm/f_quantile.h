// The upper quantile of the F distribution that LSFIT2's confidence limits
// use, from a normal approximation: a closed formula for large degrees of
// freedom, else a search on Paulson's approximation.
#pragma once

#include <ostream>

#include "session/numeric_utils.h"  // PAULSON_Z

namespace tervalix {

// The value F below which a variable with n and m degrees of freedom stays
// with probability P. ierr 0 on success; 1 when P is not above 0.5, n or m is
// below 1, or no F up to about 1.0E30 reaches P (Paulson's approximation is
// bounded for small m). A failing call returns the last successful result
// (0 before the first) and, with a listing, writes why.
double FSTKZW(int n, int m, double P, int& ierr, std::ostream* listing);

void reset_f_quantile();

}  // namespace tervalix
