// The singular value decomposition of the periodic analysis: the
// Golub-Reinsch procedure of the EISPACK routine svd, in single precision.
#pragma once

#include <span>

namespace tervalix {

// Singular values of the mr x nc matrix a (stored by columns, leading
// dimension nm >= mr; not changed) into w(1..nc), unordered and non-negative;
// with want_u the left singular vectors into u (nm x nc), else u is work
// space; with want_v the right singular vectors into v (nm x nc, nm >= nc),
// else v is not touched. error is 0, or the index k of the singular value
// that 30 iterations did not settle. rv1 (nc) is work space.
void SVD_DECOMPOSE(int nm, int mr, int nc, std::span<const float> a, std::span<float> w, bool want_u,
                   std::span<float> u, bool want_v, std::span<float> v, int& error, std::span<float> rv1);

}  // namespace tervalix
