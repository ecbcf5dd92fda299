// The F-distribution quantile of LSFIT2. Its caller keeps the last result,
// which a failing call returns unchanged.
#include "rhythm/core/f_quantile.h"

#include <cmath>

#include "numeric_text/edit_format.h"
#include "numeric_text/numeric_utils.h"

namespace tervalix {

namespace {

// Turns a probability above one half into an F value by way of the normal deviate for the
// remaining tail. A rejected input writes one record, sets ierr to 1 and hands back the stored
// value.
void write_message(std::ostream* listing, const std::string& record) {
  if (listing != nullptr) *listing << record << '\n';
}

}  // namespace

double FSTKZW(int n, int m, double P, int& ierr, std::ostream* listing, f_quantile_memory& memory) {
  ierr = 0;
  // The negated comparison also rejects a P that is not a number.
  if (!(P > 0.5)) {
    write_message(listing, list_values(std::string(" FSTKZW-E P must be > 0.5")));
    ierr = 1;
    return memory.last_result;
  }
  const double x = normal_upper_deviate(1.0 - P);
  if (n < 1) {
    write_message(listing, list_values(std::string(" FSTKZW-F  n must be greater than zero"), n));
    ierr = 1;
    return memory.last_result;
  }
  if (m < 1) {
    write_message(listing, list_values(std::string(" FSTKZW-F m must be greater than zero"), m));
    ierr = 1;
    return memory.last_result;
  }
  // The search fills a local, so one that fails cannot disturb the remembered result.
  double F = 0.0;
  if (!approximate_f_quantile(x, n, m, F)) {
    write_message(listing, list_values(std::string(" FSTKZW-F no F value reaches P ="), P));
    ierr = 1;
    return memory.last_result;
  }
  memory.last_result = F;
  return F;
}

}  // namespace tervalix
