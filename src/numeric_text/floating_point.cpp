// Sets up the floating-point environment: all exceptions masked, denormals
// flushed to zero, so that results do not depend on how long a run lasts.
#include "numeric_text/floating_point.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace tervalix {

void prepare_floating_point() {
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
  // glibc can unmask traps per thread; make sure none is enabled.
  fedisableexcept(FE_ALL_EXCEPT);
#endif
#if defined(__x86_64__) || defined(__i386__)
  constexpr unsigned flush_to_zero = 0x8000;
  constexpr unsigned denormals_are_zero = 0x0040;
  constexpr unsigned all_exceptions_masked = 0x1F80;
  _mm_setcsr(_mm_getcsr() | flush_to_zero | denormals_are_zero | all_exceptions_masked);
#endif
}

}  // namespace tervalix
