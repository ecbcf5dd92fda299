// The floating-point environment every computation of the program runs in.
#pragma once

namespace tervalix {

// Masks every floating-point exception and flushes denormal results (and
// operands) to zero. Called first by the program's main and by the test main.
void prepare_floating_point();

}  // namespace tervalix
