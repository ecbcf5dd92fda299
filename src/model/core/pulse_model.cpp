// Evaluation of the pulse secretion model on a data set's points: the
// concentration (basal steady state, decay of the concentration at time 0 and
// every pulse convolved with the elimination) and the secretion rate.
//
// A pulse's contribution through one component is w e^E (G(z_hi) - G(z_lo)).
// Long after the start of the secretion counted, G(z_lo) is far below what a
// double holds while e^E is not, so the product e^E G(z_lo) is formed here
// through the scaled complementary error function; the formula's own G
// stays available as GAUSS_INTEGRAL.
#include "model/core/pulse_model.h"
#include "model/core/vector_math.h"
#include "numeric_text/ln2_constants.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <iterator>
#include <cmath>
#include <limits>

namespace tervalix {
namespace {

constexpr double kRoot2 = 1.41421356;
constexpr double kHalfRootPi = 0.88622693;
constexpr double kRootPi = 1.77245386;
constexpr double kTwoHalfRootPi = 2.0 * kHalfRootPi;  // exactly, as doubling is exact
constexpr int kLastAnswer = kAnswerRows;
constexpr double kErfcNegligibleAgainstTwo = 6.0;
// exp(x) rounds to 0 below -1075 ln 2 = -745.13 (half the least subnormal),
// and is a normal number from -708.39 on.
constexpr double kExpUnderflowsToZero = -746.0;
constexpr double kExpStaysNormal = -700.0;
// A burst's lower term e^E G(z_lo) for z_lo < 0 has the exponent E - z_lo^2,
// with E at most 40 where it is evaluated: past z_lo^2 = 800 that exponent
// lies below -760, so the term is exactly 0 at every point (most pulses of
// a series lie there), and erfcx(-z_lo) need not be taken.
constexpr double kLowerTermMayCount = 800.0;

bool index_in_table(long long index) { return index >= 1 && index <= kLastAnswer; }

// erfcx(x) = e^(x^2) erfc(x) for x >= 0. Past x = 25 erfc underflows, and the
// asymptotic series is exact to double precision there.
double scaled_erfc(double x) {
  if (x < 25.0) return std::exp(x * x) * std::erfc(x);
  const double v = 1.0 / (2.0 * x * x);
  double term = 1.0;
  double sum = 1.0;
  for (int m = 1; m <= 6; ++m) {
    term *= -(2 * m - 1) * v;
    sum += term;
  }
  return sum / (x * kRootPi);
}

// The whole tails of a burst, C[m] += weight w (e 2 sqrt(pi) / 2 - lower e)
// with e = growth decay[m], for m < count: the burst's values where the
// upper term counts its whole tail, in one tight loop. Most pulses lie long
// after time 0 and have no lower term: (e sqrt(pi) / 2) 2 - 0 e is then
// (e sqrt(pi) / 2) 2 exactly (e is finite), which is e (2 sqrt(pi) / 2) to
// the bit, since doubling is exact. Where the processor has AVX2 the loops
// take four points at a time; the operations and their roundings are the
// same (no multiply is fused with an add).
[[gnu::target_clones("avx2", "default")]]
void add_whole_tail_terms(double weight, double w, double lower, double growth, const double* decay, double* C,
                          int count) {
  if (lower == 0.0) {
    for (int m = 0; m < count; ++m) C[m] += weight * (w * (growth * decay[m] * kTwoHalfRootPi));
    return;
  }
  for (int m = 0; m < count; ++m) {
    const double e = growth * decay[m];
    C[m] += weight * (w * (e * kHalfRootPi * 2.0 - lower * e));
  }
}

// z[i] = (t[i] - T) / w - a for i < count: a burst's z_hi at times t up to
// which its secretion counts. Where the processor has AVX2 the loop takes
// four times at a time, with the same operations and roundings.
[[gnu::target_clones("avx2", "default")]]
void z_hi_values(const double* t, int count, double T, double w, double a, double* z) {
  for (int i = 0; i < count; ++i) z[i] = (t[i] - T) / w - a;
}

// The rising points of a burst whose z_lo is below 0 and whose lower term
// is lower e (e = growth decay[m]): C[m] += weight w (e sqrt(pi) / 2 f -
// lower e), f = erfc(-z_hi) below z_hi = 0, else 2 - erfc(z_hi) (2 from
// z_hi = 6 on), for m < count, with erfc_z[m] the erfc of |z_hi| = |z[m]|:
// the operations of the burst's value at each point, where the processor
// has AVX2 four points at a time (no multiply fused with an add).
[[gnu::target_clones("avx2", "default")]]
void add_rising_terms(double weight, double w, double lower, double growth, const double* decay, const double* z,
                      const double* erfc_z, double* C, int count) {
  for (int m = 0; m < count; ++m) {
    const double e = growth * decay[m];
    const double two_less = z[m] >= kErfcNegligibleAgainstTwo ? 2.0 : 2.0 - erfc_z[m];
    const double upper = e * kHalfRootPi * (z[m] < 0.0 ? erfc_z[m] : two_less);
    C[m] += weight * (w * (upper - lower * e));
  }
}

// The decay of the concentration at time 0 where its exponent is -40 or
// below: the term does not count there.
constexpr float kStartDoesNotCount = -1.0f;

// e[j] = -k t[j] in single precision, for j < count: the exponents of the
// decay of the concentration at time 0.
[[gnu::target_clones("avx2", "default")]]
void start_exponents(const double* t, int count, double k, float* e) {
  for (int j = 0; j < count; ++j) e[j] = static_cast<float>(-k * t[j]);
}

// decay[j] = kStartDoesNotCount where e[j] is -40 or below (or NaN), for
// j < count; the other decays are kept.
[[gnu::target_clones("avx2", "default")]]
void keep_counted_start_decays(const float* e, int count, float* decay) {
  for (int j = 0; j < count; ++j) decay[j] = e[j] > -40.0f ? decay[j] : kStartDoesNotCount;
}

// C[j] += basal, then C[j] += start decay[j] where that term counts, for
// j < count. Where it does not count, the term's bits are masked to +0, and
// adding +0 leaves C[j] as it is (a sum begun at +0 is never -0): without a
// branch the loop takes four points at a time with AVX2, with the same
// operations and roundings.
[[gnu::target_clones("avx2", "default")]]
void add_basal_and_start_terms(double basal, double start, const float* decay, double* C, int count) {
  for (int j = 0; j < count; ++j) {
    const std::uint64_t counts = decay[j] != kStartDoesNotCount ? ~std::uint64_t{0} : 0;
    const double term = std::bit_cast<double>(std::bit_cast<std::uint64_t>(start * decay[j]) & counts);
    C[j] = (C[j] + basal) + term;
  }
}

// A pulse's burst through one component: the concentration at t of a
// pulse of height 1 centred at T with SD, counting its secretion from lo up
// to min(t, hi), w e^E (G(z_hi) - G(z_lo)). What does not depend on t is
// taken once, so that a model evaluation pays per point only for the terms
// that change.
class burst_terms {
 public:
  // What every burst of one SD and half-life shares: the elimination rate
  // k, the exponent's scale a and the width w, taken once for all pulses.
  struct widths {
    widths(double SD, double HL) : SD(SD), k(kLn2Eight / HL), a(SD * kLn2OverRoot2Eight / HL), w(SD * kRoot2) {}
    double SD, k, a, w;
  };

  burst_terms(double lo, const widths& shared, double T)
      : lo_(lo), SD_(shared.SD), T_(T), k_(shared.k), a_(shared.a), w_(shared.w), z_lo_((lo - T) / w_ - a_) {
    if (z_lo_ >= 0.0) {
      lower_ = std::erfc(z_lo_);
    } else if (z_lo_ * z_lo_ <= kLowerTermMayCount) {
      lower_ = kHalfRootPi * scaled_erfc(-z_lo_);
      if (-z_lo_ * z_lo_ > kExpStaysNormal) lower_per_exp_E_ = lower_ * std::exp(-z_lo_ * z_lo_);
    }
  }

  double position() const { return T_; }

  // True when t lies before the secretion counted (up to lo) or more than
  // six SDs before the pulse: the burst is 0 there.
  bool before(double t) const { return t <= lo_ || t < T_ - 6.0 * SD_; }
  // The time from which the burst counts, about (before holds up to it).
  double first_time() const { return std::max(lo_, T_ - 6.0 * SD_); }

  // The exponent E at t; past 40 the evaluation fails, below -40 the burst
  // is 0. It falls as t grows.
  double exponent(double t) const { return a_ * a_ - k_ * (t - T_); }

  // The burst at t with its exponent E (between -40 and 40) and e^E. The
  // product e^E G(z_hi) is formed from its two factors: where G(z_hi)
  // underflows, e^E (at most e^40) leaves the product below 1E-290, which
  // even times the largest pulse height rounds to 0 in single precision.
  double at(double t, double hi, double E, double exp_E) const {
    const double z = z_hi(t, hi);
    return at_z(z, erfc_value(erfc_argument(z)), E, exp_E);
  }

  // z_hi at t for the secretion counted up to hi.
  double z_hi(double t, double hi) const { return (std::min(t, hi) - T_) / w_ - a_; }
  // The argument whose erfc the burst takes at z_hi: erfc(z_hi) or
  // erfc(-z_hi), which is the same function of |z_hi| (z_hi >= z_lo >= 0 in
  // the first case).
  static double erfc_argument(double z_hi) { return std::fabs(z_hi); }
  // The burst at z_hi given erfc of erfc_argument(z_hi), its exponent E and
  // e^E. From z_hi = 6 on, 2 - erfc(z_hi) is 2.
  double at_z(double z_hi, double erfc_z, double E, double exp_E) const {
    if (z_lo_ >= 0.0) return w_ * (exp_E * kHalfRootPi * (lower_ - erfc_z));
    const double two_less = z_hi >= kErfcNegligibleAgainstTwo ? 2.0 : 2.0 - erfc_z;
    const double upper = exp_E * kHalfRootPi * (z_hi < 0.0 ? erfc_z : two_less);
    return w_ * (upper - lower_term(E, exp_E));
  }

  // z_hi(t, t) at each of count times into z.
  void z_hi_at_their_times(const double* t, int count, double* z) const { z_hi_values(t, count, T_, w_, a_, z); }

  // About the time from which the burst no longer rises: where its z_hi
  // reaches 6 when z_lo < 0 (its whole tail begins), or else where its
  // exponent falls below -40.
  double rising_end_time() const {
    const double exponent_end = T_ + (a_ * a_ + 40.0) / k_;
    return z_lo_ < 0.0 ? std::min(exponent_end, T_ + w_ * (kErfcNegligibleAgainstTwo + a_)) : exponent_end;
  }

  // True when at z_hi = z_hi(t, t), and so at every later time, the burst
  // counts the whole upper tail: z_hi (which rises with t) is 6 or more and
  // z_lo below 0.
  bool whole_tail_from(double z_hi) const { return z_lo_ < 0.0 && z_hi >= kErfcNegligibleAgainstTwo; }

  // at(t, t, E) where whole_tail_from holds, given e^E: 2 - erfc(z_hi) is
  // 2, and z_hi need not be formed.
  double whole_tail_at(double E, double exp_E) const {
    return w_ * (exp_E * kHalfRootPi * 2.0 - lower_term(E, exp_E));
  }

  // True when from its exponent E on (E falls with time) the burst at a
  // rising point is at_z with its lower term a fixed multiple of e^E: z_lo
  // below 0, and no exponential of the lower term's own.
  bool rises_by_factor_from(double E) const { return z_lo_ < 0.0 && !lower_term_needs_exp(E); }

  // Adds weight times at_z to C[m] for m < count, at rising points where
  // rises_by_factor_from holds, with e^E the growth times decay[m] and z_hi
  // and its erfc value z[m] and erfc_z[m]: the same values, in one loop.
  void add_rising(double weight, double growth, const double* decay, const double* z, const double* erfc_z,
                  double* C, int count) const {
    add_rising_terms(weight, w_, lower_per_exp_E_, growth, decay, z, erfc_z, C, count);
  }

  // Adds weight times whole_tail_at to C[m] for m < count, with e^E the
  // growth times decay[m], where the lower term needs no exponential of its
  // own: the same values, since it is then lower_per_exp_E_ e^E (0 where it
  // vanishes).
  void add_whole_tails(double weight, double growth, const double* decay, double* C, int count) const {
    add_whole_tail_terms(weight, w_, lower_per_exp_E_, growth, decay, C, count);
  }

  // The secretion before lo, e^E G(z_lo) for z_lo < 0, is e^E times a
  // factor of the pulse while e^(-z_lo^2) is a normal number. For a pulse
  // long after lo the exponent E - z_lo^2 lies below where exp underflows
  // to 0 (the term is then 0 exactly): most pulses of a series lie there.
  // Otherwise the term takes an exponential of its own; as E falls with
  // time, once it needs none it needs none at every later time.
  bool lower_term_needs_exp(double E) const {
    return lower_per_exp_E_ == 0.0 && E - z_lo_ * z_lo_ >= kExpUnderflowsToZero;
  }

 private:
  double lower_term(double E, double exp_E) const {
    if (!lower_term_needs_exp(E)) return lower_per_exp_E_ * exp_E;
    return lower_ * std::exp(E - z_lo_ * z_lo_);
  }

  double lo_, SD_, T_, k_, a_, w_, z_lo_;
  // erfc(z_lo), or (sqrt(pi) / 2) erfcx(-z_lo) when z_lo < 0; not taken
  // (0) where the lower term is 0 at every point.
  double lower_ = 0.0;
  double lower_per_exp_E_ = 0.0;  // lower_ e^(-z_lo^2) where e^(-z_lo^2) is a normal number, else 0
};

// e[j] = -k (t[j] - from) for j < count: the exponents of the decays of a
// block of points from its start.
[[gnu::target_clones("avx2", "default")]]
void decay_exponents(const double* t, int count, double k, double from, double* e) {
  for (int j = 0; j < count; ++j) e[j] = -k * (t[j] - from);
}

// A burst's e^E at points of rising times, as e^E(t_b) e^(-k (t - t_b)),
// t_b the start of the point's block: one exponential per point and
// component (the decay within its block) and one per pulse and block,
// instead of one per point and pulse. A block ends before the decay's
// exponent passes kBlockSpan, so that neither factor can overflow or
// underflow where E lies between -40 and 40, and the product stays within
// about 1E-14 of e^E; the model's values are single precision.
class burst_exponentials {
 public:
  static constexpr double kBlockSpan = 30.0;

  explicit burst_exponentials(const std::vector<double>& t) : t_(t) {}

  // The decays of points 0..n-1 with the elimination rate k, in place of
  // the last ones.
  void take(int n, double k) {
    const std::vector<double>& t = t_;
    decay_.resize(static_cast<std::size_t>(n));
    block_.resize(static_cast<std::size_t>(n));
    starts_.assign(1, 0);
    // A block ends before the first point where the decay's exponent within
    // it passes kBlockSpan: it rises with the time, so that point is a
    // partition point of the times.
    for (int start = 0, block = 0; start < n; ++block) {
      const double block_start = t[start];
      const auto within = [&](double x) { return !(k * (x - block_start) > kBlockSpan); };
      const int end = static_cast<int>(std::partition_point(t.begin() + start, t.begin() + n, within) - t.begin());
      std::fill(block_.begin() + start, block_.begin() + end, block);
      decay_exponents(&t[start], end - start, k, block_start, &decay_[start]);
      if (end < n) starts_.push_back(end);
      start = end;
    }
    exp_values(decay_, decay_);
    starts_.push_back(n);
  }

  // Appends to E the burst's exponents at the starts of the blocks of
  // points first..stop-1, whose exponentials of_burst takes as its growths.
  void append_block_exponents(const burst_terms& burst, int first, int stop, std::vector<double>& E) const {
    if (first >= stop) return;
    for (int b = block_[first]; b <= block_[stop - 1]; ++b) E.push_back(burst.exponent(t_[starts_[b]]));
  }

  // e^E of one burst at its points, the product of its growth e^E(t_b) at
  // the start of the point's block and the point's decay within it. growths
  // holds the exponentials of append_block_exponents, from the block of the
  // burst's first point on.
  class of_burst {
   public:
    of_burst(const burst_exponentials& table, const burst_terms& burst, const double* growths, int first_block)
        : table_(table), burst_(burst), growths_(growths), first_block_(first_block) {}

    double at(int j) const { return growth_at(table_.block_[j]) * table_.decay_[j]; }

    // Adds weight times the burst at points j up to end, from where its
    // whole tail begins (whole_tail_from holds at j) to end, the first point
    // where its exponent has fallen below -40.
    void add_whole_tail(double weight, int j, int end, double* C) {
      const std::vector<double>& t = table_.t_;
      for (; j < end; ++j) {
        const double E = burst_.exponent(t[j]);
        if (!burst_.lower_term_needs_exp(E)) break;
        C[j] += weight * burst_.whole_tail_at(E, at(j));
      }
      for_each_block_run(j, end, [&](int from, int to, double growth) {
        burst_.add_whole_tails(weight, growth, &table_.decay_[from], &C[from], to - from);
      });
    }

    // Adds weight times the burst at its rising points first..end-1, whose
    // z_hi and erfc values z and erfc_z hold from the first on, where
    // rises_by_factor_from holds at the first.
    void add_rising(double weight, int first, int end, const double* z, const double* erfc_z, double* C) {
      for_each_block_run(first, end, [&](int from, int to, double growth) {
        burst_.add_rising(weight, growth, &table_.decay_[from], z + (from - first), erfc_z + (from - first), &C[from],
                          to - from);
      });
    }

   private:
    double growth_at(int block) const { return growths_[block - first_block_]; }

    // f(from, to, growth) for each run of points from..to-1 of j..end-1 in
    // one block, whose growth it is.
    template <typename F>
    void for_each_block_run(int j, int end, const F& f) const {
      while (j < end) {
        const int block = table_.block_[j];
        const int block_end = std::min(end, table_.starts_[block + 1]);
        f(j, block_end, growth_at(block));
        j = block_end;
      }
    }

    const burst_exponentials& table_;
    const burst_terms& burst_;
    const double* growths_;
    int first_block_;
  };

  int block_of(int j) const { return block_[static_cast<std::size_t>(j)]; }

 private:
  const std::vector<double>& t_;
  std::vector<double> decay_;
  std::vector<int> block_;   // each point's block
  std::vector<int> starts_;  // each block's first point, and n after the last
};

// The exponentials of one elimination component that depend only on its
// rate k and the times: the decay of the concentration at time 0 at each
// point and, for rising times, the bursts' decays. A fit often holds the
// half-lives while it moves the pulses, so each thread keeps the last table
// of each component and takes it again for the same rate and times.
class component_exponentials {
 public:
  static component_exponentials& of(int component, double k, const pulse_model_times& times) {
    thread_local std::array<component_exponentials, kMaxEliminationComponents> kept;
    component_exponentials& table = kept[static_cast<std::size_t>(component)];
    if (table.k_ != k || !table.knows(times)) table.take(k, times);
    return table;
  }

  component_exponentials() : bursts_(t_) {}
  // The bursts' table refers to this table's own times.
  component_exponentials(const component_exponentials&) = delete;
  component_exponentials& operator=(const component_exponentials&) = delete;

  // The first point where the exponent of the concentration at time 0
  // passes 40, or n.
  int first_overflow() const { return first_overflow_; }
  // Adds the basal level and the concentration at time 0 start times its
  // decay to C at points 0..count-1, before first_overflow.
  void add_basal_and_start(double basal, double start, double* C, int count) const {
    add_basal_and_start_terms(basal, start, start_decay_.data(), C, count);
  }
  // The same with the decay's exponent -k t in double precision and its
  // exponential taken by std::exp, where that exponent lies above -40 (the
  // term does not count elsewhere). Those exponentials are taken at the
  // first call for this rate: a fit's polish differences the model in
  // every parameter, and holds the half-lives for most of its calls.
  void add_basal_and_start_in_double(double basal, double start, double* C, int count) {
    if (start_decay_in_double_.empty()) {
      start_decay_in_double_.resize(t_.size());
      for (std::size_t j = 0; j < t_.size(); ++j) {
        const double e = -k_ * t_[j];
        start_decay_in_double_[j] = e > -40.0 ? std::exp(e) : 0.0;
      }
    }
    for (int j = 0; j < count; ++j) {
      const double e = -k_ * t_[j];
      C[j] = (C[j] + basal) + (e > -40.0 ? start * start_decay_in_double_[j] : 0.0);
    }
  }
  const burst_exponentials& bursts() const { return bursts_; }

 private:
  // True when the times are this table's: by their serial number, or else
  // by their values (a caller that takes its times afresh for each
  // evaluation), whose serial number then names them here.
  bool knows(const pulse_model_times& times) {
    if (times.serial() == serial_) return true;
    if (times.values() != t_) return false;
    serial_ = times.serial();
    return true;
  }

  // The tables of rate k at the times, in place of the last ones: a fit
  // that moves a half-life takes them again at every evaluation, and
  // allocates nothing for them once they have their size.
  void take(double k, const pulse_model_times& times) {
    k_ = k;
    if (!knows(times)) {
      t_ = times.values();
      serial_ = times.serial();
    }
    // The exponents, then the exponentials of those up to the first past
    // 40 together; the term does not count where its exponent is -40 or
    // below.
    const int n = static_cast<int>(t_.size());
    start_exponent_.resize(t_.size());
    start_exponents(t_.data(), n, k, start_exponent_.data());
    first_overflow_ = static_cast<int>(
        std::find_if(start_exponent_.begin(), start_exponent_.end(), [](float e) { return e > 40.0f; }) -
        start_exponent_.begin());
    start_decay_.assign(t_.size(), kStartDoesNotCount);
    const auto counted = static_cast<std::size_t>(first_overflow_);
    exp_values(std::span(start_exponent_).first(counted), std::span(start_decay_).first(counted));
    keep_counted_start_decays(start_exponent_.data(), first_overflow_, start_decay_.data());
    start_decay_in_double_.clear();
    bursts_.take(times.ascending() ? static_cast<int>(t_.size()) : 0, k);
  }

  double k_ = std::numeric_limits<double>::quiet_NaN();  // none yet
  std::vector<double> t_;
  std::uint64_t serial_ = 0;  // no times' serial number
  std::vector<float> start_exponent_;  // e = -k t in single precision
  std::vector<float> start_decay_;  // e^e, or kStartDoesNotCount
  std::vector<double> start_decay_in_double_;  // e^(-k t) in double precision, none yet when empty
  int first_overflow_ = 0;
  burst_exponentials bursts_;  // over t_, which it refers to
};

std::string padded_label(std::string text) {
  text.resize(13, ' ');
  return text;
}

}  // namespace

bool read_pulse_model_layout(const data_set_record& record, pulse_model_layout& layout) {
  layout = const_pulse_model_view(record).layout();
  return pulse_model_layout_usable(layout);
}

bool pulse_model_layout_usable(const pulse_model_layout& layout) {
  if (layout.nHL > kMaxEliminationComponents) return false;
  if (layout.nHL >= 1) {
    const long long first = layout.nHL >= 2 ? layout.kHL + 1LL : layout.kHL;
    const long long last = layout.kHL + 2LL * (layout.nHL - 1);
    if (!index_in_table(layout.kHL) || !index_in_table(first) || !index_in_table(last)) return false;
  }
  if (layout.nPk >= 1) {
    const long long last = layout.kPk + 2LL * layout.nPk - 1;
    if (!index_in_table(layout.kPk) || !index_in_table(last)) return false;
  }
  return true;
}

bool has_usable_uncertainty(const data_point& point) {
  return std::isfinite(point.DY) && point.DY != 0.0f && !is_missing(point.DY);
}

int record_point_count(const data_set_record& record, std::size_t points_held) {
  const int n = record.NUMBER_OF_POINTS;
  return n >= 0 && static_cast<std::size_t>(n) <= points_held ? n : -1;
}

int read_points_and_layout(const data_set_record& record, std::size_t points_held, pulse_model_layout& layout) {
  const int n = record_point_count(record, points_held);
  return read_pulse_model_layout(record, layout) ? n : -1;
}

std::array<float, kMaxEliminationComponents> elimination_fractions(const pulse_model_layout& layout,
                                                                   const data_set_record& record) {
  std::array<float, kMaxEliminationComponents> f{1.0f, 1.0f, 1.0f};
  for (int i = 2; i <= layout.nHL; ++i) {
    f[i - 1] = static_cast<float>(record.ANSWER(layout.fraction_index(i)));
    f[0] -= f[i - 1];
  }
  return f;
}

std::vector<std::string> pulse_model_labels(const pulse_model_layout& layout) {
  const int size = std::max({3, layout.last_parameter(), layout.half_life_index(layout.nHL)});
  std::vector<std::string> labels(std::min(size, kLastAnswer), padded_label(""));
  auto put = [&labels](int index, const std::string& text) {
    if (index >= 1 && index <= static_cast<int>(labels.size())) labels[index - 1] = padded_label(text);
  };
  put(1, "BASAL SEC.");
  put(2, "CONC (t=0)");
  put(3, "SEC.SD.");
  for (int i = 1; i <= layout.nHL; ++i) {
    if (i >= 2) put(layout.fraction_index(i), "FRACTION(" + std::to_string(i) + ")");
    put(layout.half_life_index(i), "HALF-LIFE(" + std::to_string(i) + ")");
  }
  for (int p = 1; p <= layout.nPk; ++p) {
    put(layout.position_index(p), "POSITION-" + std::to_string(p));
    put(layout.log_height_index(p), "LogHEIGHT-" + std::to_string(p));
  }
  return labels;
}

double GAUSS_INTEGRAL(double z) {
  const double x = std::fabs(z);
  const double p =
      1.0 + x * (0.0705230784 +
                 x * (0.0422820123 + x * (0.0092705272 + x * (0.0001520143 + x * (0.0002765672 + x * 0.0000430638)))));
  if (p >= 175.0) return z > 0.0 ? kRootPi : 0.0;
  double q = p * p;
  q *= q;
  q *= q;
  q *= q;
  const double e = 1.0 - 1.0 / q;
  return z > 0.0 ? kHalfRootPi + kHalfRootPi * e : kHalfRootPi - kHalfRootPi * e;
}

double BURST_CONTRIBUTION(double lo, double hi, double t, double SD, double T, double HL, int& error_flag) {
  if (!(SD > 0.0) || !(HL > 0.0)) {
    error_flag = 1;
    return 0.0;
  }
  const burst_terms burst(lo, burst_terms::widths(SD, HL), T);
  if (burst.before(t)) return 0.0;
  const double E = burst.exponent(t);
  if (E > 40.0) {
    error_flag = 1;
    return 0.0;
  }
  if (E < -40.0) return 0.0;
  return burst.at(t, hi, E, std::exp(E));
}

namespace {

bool times_ascending(const std::vector<double>& t) {
  return std::adjacent_find(t.begin(), t.end(), [](double a, double b) { return !(a <= b); }) == t.end();
}

// Serials are the process's, so that the threads' kept tables, which any
// session's fits share, never take one set of times for another.
std::uint64_t next_times_serial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

pulse_model_times::pulse_model_times(std::span<const float> times)
    : pulse_model_times(std::vector<double>(times.begin(), times.end())) {}

pulse_model_times::pulse_model_times(std::vector<double> times)
    : t_(std::move(times)), ascending_(times_ascending(t_)), serial_(next_times_serial()) {}

namespace {

// The first point whose evaluation fails whatever its time: a log height
// above 35, or a pulse on while the SD or a half-life (as the model uses it)
// is not positive. n when there is none.
int first_failing_pulse_point(int n, const pulse_model_layout& layout, const data_set_record& record,
                              const std::array<double, kMaxEliminationComponents>& half_lives) {
  if (layout.nHL < 1) return n;
  bool widths_positive = const_pulse_model_view(record).SD() > 0.0;
  for (int i = 1; i <= layout.nHL; ++i) widths_positive = widths_positive && half_lives[i - 1] > 0.0;
  for (int p = 1; p <= layout.nPk; ++p) {
    const double log_height = record.ANSWER(layout.log_height_index(p));
    if (log_height > 35.0 || (log_height > -35.0 && !widths_positive)) return 0;
  }
  return n;
}

// A pulse's burst through one component with its weight and, for rising
// times, the points where it rises and where its whole tail lies.
struct weighted_burst {
  // Built in its place in a list: a copy of a burst built elsewhere writes
  // its values in pieces that the copy then reads whole, which waits.
  weighted_burst(const burst_terms::widths& widths, double T, double weight, double* sums)
      : burst(0.0, widths, T), weight(weight), sums(sums) {}

  burst_terms burst;
  double weight;
  int first = 0;             // the first point where the burst counts
  int end = 0;               // the first point past those where it rises
  int tail_end = 0;          // its whole tail lies from end up to here
  int stop = 0;              // the first point where its whole tail no longer counts
  std::size_t z_offset = 0;  // where its rising points' z_hi lie in the shared list
  int first_block = 0;       // the block of its first point
  std::size_t growth_offset = 0;  // where its blocks' growths lie in the shared list
  double* sums = nullptr;    // where its terms are added: the model's sums, or its own terms
};

// Where a time lies among rising times, guessed as if they were evenly
// spaced: a search from the guess ends in a step or two where they are.
class time_guess {
 public:
  time_guess(const std::vector<double>& t, int n) {
    if (n >= 2 && t[n - 1] > t[0]) {
      t0_ = t[0];
      per_time_ = (n - 1) / (t[n - 1] - t[0]);
    }
  }
  // The guessed first point at or after x, in 0..last.
  int first_from(double x, int last) const {
    const double guess = std::ceil((x - t0_) * per_time_);
    return guess > 0.0 ? static_cast<int>(std::min(guess, static_cast<double>(last))) : 0;
  }

 private:
  double t0_ = 0.0;
  double per_time_ = 0.0;  // points per unit of time
};

// The first point of 0..last-1 whose time does not satisfy holds (last when
// all do), for a condition that holds for the points before it and for none
// after it, as std::partition_point finds it: stepped to from guess, or
// searched for when the guess lies more than a few points away.
template <typename Condition>
int partition_point_near(const std::vector<double>& t, int last, int guess, Condition holds) {
  int j = guess;
  for (int step = 0; step < 4; ++step) {
    if (j > 0 && !holds(t[j - 1])) {
      --j;
    } else if (j < last && holds(t[j])) {
      ++j;
    } else {
      return j;
    }
  }
  return static_cast<int>(std::partition_point(t.begin(), t.begin() + last, holds) - t.begin());
}

// A list of values that keeps its room from one evaluation to the next: a
// writer asks for room for as many values as it may write, then counts
// those it wrote, without a check for each value.
struct value_list {
  std::vector<double> room;
  std::size_t size = 0;

  double* room_for(std::size_t count) {
    if (room.size() < size + count) room.resize(size + count);
    return room.data() + size;
  }
  std::span<double> values() { return {room.data(), size}; }
};

// Finds the points before fail where the burst rises (the points before the
// burst are passed over, from where guess puts its start) and appends their
// z_hi to z. Returns the point where its exponent passes 40 (the evaluation
// fails there), or fail.
int find_rising_points(weighted_burst& b, const std::vector<double>& t, const time_guess& guess, int fail,
                       value_list& z) {
  const burst_terms burst = b.burst;  // a copy, which the stores to z cannot touch
  b.first = partition_point_near(t, fail, guess.first_from(burst.first_time(), fail),
                                 [&](double x) { return burst.before(x); });
  // It rises from its first point while its exponent lies between -40 and
  // 40 and its whole tail has not begun. The exponent falls and z_hi rises
  // with t (each rounding keeps the order), so each end holds from some time
  // on: past 40 it matters only at the first point, and the first time
  // where the others hold (at the first point when it is before it) is
  // found as a partition point; the z_hi of the run are then taken together.
  const auto rises = [&](double x) {
    return !(burst.exponent(x) < -40.0) && !burst.whole_tail_from(burst.z_hi(x, x));
  };
  b.end = b.first;
  if (b.first < fail && !(burst.exponent(t[b.first]) > 40.0)) {
    b.end = std::max(b.first, partition_point_near(t, fail, guess.first_from(burst.rising_end_time(), fail), rises));
  }
  b.z_offset = z.size;
  const int count = b.end - b.first;
  burst.z_hi_at_their_times(t.data() + b.first, count, z.room_for(static_cast<std::size_t>(count)));
  z.size += static_cast<std::size_t>(count);
  b.tail_end = b.end;
  if (b.end == fail) return fail;
  const double E = burst.exponent(t[b.end]);
  if (E > 40.0) return b.end;
  if (E >= -40.0) b.tail_end = fail;
  return fail;
}

// Appends the burst's exponents at the starts of the blocks where it counts,
// from its first point until its whole tail's exponent falls below -40.
void append_growth_exponents(weighted_burst& b, const burst_exponentials& exponentials, const std::vector<double>& t,
                             std::vector<double>& exponents) {
  const burst_terms burst = b.burst;  // a copy, which the stores to exponents cannot touch
  const auto counts = [&](double x) { return burst.exponent(x) >= -40.0; };
  // Most bursts count to the last point.
  b.stop = b.tail_end > b.end && counts(t[b.tail_end - 1])
               ? b.tail_end
               : static_cast<int>(std::partition_point(t.begin() + b.end, t.begin() + b.tail_end, counts) - t.begin());
  b.first_block = b.first < b.stop ? exponentials.block_of(b.first) : 0;
  b.growth_offset = exponents.size();
  exponentials.append_block_exponents(burst, b.first, b.stop, exponents);
}

// Adds the weighted bursts to their sums at the points before fail, whose
// times rise: the erfc values of every burst's rising points are taken
// together, and the exponentials of every burst's growths, then each burst
// adds its rising points and its whole tail in turn, so that each point sums
// the pulses in their order. Returns the point where an exponent passes 40,
// or fail.
int add_bursts_at_ascending_times(std::span<weighted_burst> bursts, const burst_exponentials& exponentials,
                                  const std::vector<double>& t, int fail) {
  thread_local value_list z_list;
  thread_local std::vector<double> erfc_z;
  thread_local std::vector<double> growths;
  z_list.size = 0;
  growths.clear();
  const time_guess guess(t, fail);
  for (weighted_burst& b : bursts) {
    fail = find_rising_points(b, t, guess, fail, z_list);
    append_growth_exponents(b, exponentials, t, growths);
  }
  const std::span<const double> z = z_list.values();
  erfc_z.resize(z.size());
  std::transform(z.begin(), z.end(), erfc_z.begin(), burst_terms::erfc_argument);
  erfc_values(erfc_z, erfc_z);
  exp_values(growths, growths);
  for (const weighted_burst& b : bursts) {
    const burst_terms burst = b.burst;  // a copy, which the stores to C cannot touch
    burst_exponentials::of_burst exp_E(exponentials, burst, growths.data() + b.growth_offset, b.first_block);
    double* C = b.sums;
    if (b.first < b.end && burst.rises_by_factor_from(burst.exponent(t[b.first]))) {
      exp_E.add_rising(b.weight, b.first, b.end, &z[b.z_offset], &erfc_z[b.z_offset], C);
    } else {
      for (int j = b.first; j < b.end; ++j) {
        const std::size_t i = b.z_offset + static_cast<std::size_t>(j - b.first);
        C[j] += b.weight * burst.at_z(z[i], erfc_z[i], burst.exponent(t[j]), exp_E.at(j));
      }
    }
    if (b.stop > b.end) exp_E.add_whole_tail(b.weight, b.end, b.stop, C);
  }
  return fail;
}

// Adds weight times the burst to C at the points before fail, whose times
// may come in any order, point by point. Returns the point where its
// exponent passes 40, or fail.
int add_burst_at_any_times(const burst_terms& burst, double weight, const std::vector<double>& t, int fail,
                           std::vector<double>& C) {
  for (int j = 0; j < fail; ++j) {
    if (burst.before(t[j])) continue;
    const double E = burst.exponent(t[j]);
    if (E > 40.0) return j;
    if (E < -40.0) continue;
    C[j] += weight * burst.at(t[j], t[j], E, std::exp(E));
  }
  return fail;
}

// What the model reads in single precision: the listed curve rounds the
// fractions and pulse heights, the fit's quick model the half-lives too, and
// a fit's polish nothing.
enum class model_rounding { kCurve, kQuick, kNone };

// The fractions of the elimination components as the rounding takes them.
std::array<double, kMaxEliminationComponents> component_fractions(const pulse_model_layout& layout,
                                                                  const data_set_record& record,
                                                                  model_rounding rounding) {
  std::array<double, kMaxEliminationComponents> f{1.0, 1.0, 1.0};
  if (rounding != model_rounding::kNone) {
    const auto single = elimination_fractions(layout, record);
    std::copy(single.begin(), single.end(), f.begin());
    return f;
  }
  for (int i = 2; i <= layout.nHL; ++i) {
    f[i - 1] = record.ANSWER(layout.fraction_index(i));
    f[0] -= f[i - 1];
  }
  return f;
}

// A pulse's height through a component of the given fraction.
double pulse_weight(double fraction, double log_height, model_rounding rounding) {
  if (rounding == model_rounding::kNone) return fraction * std::pow(10.0, log_height);
  return static_cast<float>(fraction) * std::pow(10.0f, static_cast<float>(log_height));
}

// A pulse of the model: its number, position and log height.
struct model_pulse {
  int number;
  double position;
  double log_height;
};

// C[j] = (((C[j] + a[j]) + b[j]) + c[j]) + d[j] for j = first..last-1: four
// pulses' terms added in their order. Where the processor has AVX2 the loop
// takes four points at a time, with the same additions.
[[gnu::target_clones("avx2", "default")]]
void add_four_terms(const double* a, const double* b, const double* c, const double* d, double* C, int first,
                    int last) {
  for (int j = first; j < last; ++j) C[j] = (((C[j] + a[j]) + b[j]) + c[j]) + d[j];
}

// Adds every pulse's burst (add_burst(list, pulse) adds it to the list, its
// sums the model's) at the points before fail, whose times rise. Returns the
// point where an exponent passes 40, or fail.
template <typename AddBurst>
int add_every_burst(std::span<const model_pulse> pulses, const AddBurst& add_burst,
                    const burst_exponentials& exponentials, const std::vector<double>& t, int fail) {
  thread_local std::vector<weighted_burst> bursts;
  bursts.clear();
  for (const model_pulse& pulse : pulses) add_burst(bursts, pulse);
  return add_bursts_at_ascending_times(bursts, exponentials, t, fail);
}

// What the bursts of one elimination component share, as bits: SD,
// half-life and fraction.
struct burst_shared {
  std::uint64_t SD = 0, HL = 0, fraction = 0;
  burst_shared() = default;
  burst_shared(double sd, double hl, double f)
      : SD(std::bit_cast<std::uint64_t>(sd)), HL(std::bit_cast<std::uint64_t>(hl)),
        fraction(std::bit_cast<std::uint64_t>(f)) {}
  bool operator==(const burst_shared&) const = default;
};

// The bursts of one elimination component at rising times, each kept as
// the terms it adds at each point, so that an evaluation that changes only
// some pulses (a polish's difference in one parameter) takes the others'
// terms as they were and adds them to the sums in the same order: the sums
// are those of an evaluation of every burst, to the bit. A burst's terms
// depend on its pulse's position and log height and on what the bursts of
// the component share (the times, SD, half-life and fraction); terms are
// kept only from an evaluation that did not fail.
class kept_bursts {
 public:
  // Evaluates, each into its own terms, the bursts of pulses whose terms
  // are not kept for the same values (add_burst(list, pulse) adds a pulse's
  // burst), then adds every pulse's terms to C in turn at the points before
  // fail. Returns the point where an exponent passes 40, or fail.
  // The fit's quick model and its polish keep tables of their own (table 0
  // and 1), each one a component.
  // held_pulses (element p non-zero for pulse p) names the pulses a
  // fit's search holds: their terms are added through their sum, ahead of
  // the others'.
  template <typename AddBurst>
  static int add(int table_set, int component, std::span<const model_pulse> pulses, const AddBurst& add_burst,
                 const burst_shared& shared, const burst_exponentials& exponentials, const pulse_model_times& times,
                 int fail, std::vector<double>& C, std::span<const char> held_pulses) {
    thread_local std::array<std::array<kept_bursts, kMaxEliminationComponents>, 2> kept;
    kept_bursts& table = kept[static_cast<std::size_t>(table_set)][static_cast<std::size_t>(component)];
    // Where what the bursts share has changed no pulse's terms can be
    // taken again: unless a search holds some pulses (whose sum goes
    // first), the bursts are added straight to the sums, in the same order,
    // and terms are kept from the next evaluation with the same shared
    // values on. A simplex that moves every parameter changes them at
    // almost every call.
    if (!table.take_shared(shared, times.serial(), C.size()) && held_pulses.empty()) {
      return add_every_burst(pulses, add_burst, exponentials, times.values(), fail);
    }
    return table.evaluate(pulses, add_burst, exponentials, times.values(), fail, C, held_pulses);
  }

 private:
  struct pulse_terms {
    bool kept = false;  // the terms are those of the position and log height below
    double position = 0.0;
    double log_height = 0.0;
    int first = 0;  // the terms lie at points first..last-1
    int last = 0;
    std::vector<double> terms;  // 0 at the other points
  };

  // True when the terms kept are those of the shared values and times;
  // otherwise forgets them and takes these.
  bool take_shared(const burst_shared& shared, std::uint64_t serial, std::size_t n) {
    if (shared_ == shared && serial_ == serial && n_ == n) return true;
    if (n_ != n) pulses_.clear();  // their terms' size and places
    forget();
    shared_ = shared;
    serial_ = serial;
    n_ = n;
    return false;
  }

  void forget() {
    for (pulse_terms& p : pulses_) p.kept = false;
    held_kept_ = false;
  }

  static bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

  template <typename AddBurst>
  int evaluate(std::span<const model_pulse> pulses, const AddBurst& add_burst, const burst_exponentials& exponentials,
               const std::vector<double>& t, int fail, std::vector<double>& C, std::span<const char> held_pulses) {
    thread_local std::vector<weighted_burst> changed;
    changed.clear();
    for (const model_pulse& pulse : pulses) {
      const std::size_t p = static_cast<std::size_t>(pulse.number);
      if (pulses_.size() <= p) pulses_.resize(p + 1);
      pulse_terms& kept = pulses_[p];
      if (kept.kept && same_bits(kept.position, pulse.position) && same_bits(kept.log_height, pulse.log_height))
        continue;
      kept.kept = false;
      kept.terms.resize(n_);
      std::fill(kept.terms.begin() + kept.first, kept.terms.begin() + kept.last, 0.0);
      add_burst(changed, pulse);
      changed.back().sums = kept.terms.data();
    }
    const int end = add_bursts_at_ascending_times(changed, exponentials, t, fail);
    // Where each burst evaluated added its terms, also when the evaluation
    // failed (they are cleared from there when it is evaluated again).
    auto burst = changed.begin();
    for (const model_pulse& pulse : pulses) {
      pulse_terms& kept = pulses_[static_cast<std::size_t>(pulse.number)];
      if (kept.kept) continue;
      kept.kept = end == fail;
      kept.position = pulse.position;
      kept.log_height = pulse.log_height;
      kept.first = burst->first;
      kept.last = std::max({burst->first, burst->end, burst->stop});
      ++burst;
    }
    if (end < fail) {
      forget();
      return end;
    }
    const auto held = [&](const model_pulse& pulse) {
      const auto p = static_cast<std::size_t>(pulse.number);
      return p < held_pulses.size() && held_pulses[p] != 0;
    };
    if (!held_pulses.empty()) add_held_sum(pulses, held, C);
    thread_local std::vector<const pulse_terms*> moving;
    moving.clear();
    for (const model_pulse& pulse : pulses) {
      if (!held(pulse)) moving.push_back(&pulses_[static_cast<std::size_t>(pulse.number)]);
    }
    add_terms_in_order(moving, C);
    return fail;
  }

  // Adds the pulses' terms to C, each point summing them in the pulses'
  // order. Four pulses whose points lie close together are added in one
  // pass over the points they span: a pulse's terms are +0 outside its
  // points, and adding +0 leaves a sum as it is (a sum begun at +0 is never
  // -0), so each point's sum has the bits of one pass a pulse; a pass of
  // four loads and stores the sums once where four passes do so four times.
  static void add_terms_in_order(std::span<const pulse_terms* const> terms, std::vector<double>& C) {
    std::size_t q = 0;
    for (; q + 4 <= terms.size(); q += 4) {
      const pulse_terms* const* four = terms.data() + q;
      int first = four[0]->first, last = four[0]->last, spans = 0;
      for (int c = 0; c < 4; ++c) {
        first = std::min(first, four[c]->first);
        last = std::max(last, four[c]->last);
        spans += four[c]->last - four[c]->first;
      }
      // Passes of one pulse where the four lie far apart: their common span
      // would add mostly zeros.
      if (2 * (last - first) > spans) {
        for (int c = 0; c < 4; ++c) add_terms(*four[c], C);
        continue;
      }
      add_four_terms(four[0]->terms.data(), four[1]->terms.data(), four[2]->terms.data(), four[3]->terms.data(),
                     C.data(), first, last);
    }
    for (; q < terms.size(); ++q) add_terms(*terms[q], C);
  }

  static void add_terms(const pulse_terms& kept, std::vector<double>& C) {
    for (int j = kept.first; j < kept.last; ++j) C[j] += kept.terms[j];
  }

  // Adds the held pulses' terms to C through their sum, formed in the
  // pulses' order and kept while they stand where they stood: a search of a
  // few pulses then adds the others' at one pass, whatever their number. The
  // sum depends only on those pulses, so that every evaluation of the same
  // values gives the same bits.
  template <typename Held>
  void add_held_sum(std::span<const model_pulse> pulses, const Held& held, std::vector<double>& C) {
    thread_local std::vector<model_pulse> now;
    now.clear();
    std::copy_if(pulses.begin(), pulses.end(), std::back_inserter(now), held);
    const auto same = [](const model_pulse& a, const model_pulse& b) {
      return a.number == b.number && same_bits(a.position, b.position) && same_bits(a.log_height, b.log_height);
    };
    if (!held_kept_ || !std::equal(now.begin(), now.end(), held_.begin(), held_.end(), same)) {
      held_sum_.assign(n_, 0.0);
      held_first_ = static_cast<int>(n_);
      held_last_ = 0;
      for (const model_pulse& pulse : now) {
        const pulse_terms& kept = pulses_[static_cast<std::size_t>(pulse.number)];
        for (int j = kept.first; j < kept.last; ++j) held_sum_[j] += kept.terms[j];
        if (kept.first >= kept.last) continue;
        held_first_ = std::min(held_first_, kept.first);
        held_last_ = std::max(held_last_, kept.last);
      }
      held_.assign(now.begin(), now.end());
      held_kept_ = true;
    }
    for (int j = held_first_; j < held_last_; ++j) C[j] += held_sum_[j];
  }

  burst_shared shared_;
  std::uint64_t serial_ = 0;  // no times' serial number: nothing kept
  std::size_t n_ = 0;
  std::vector<pulse_terms> pulses_;  // by pulse number
  // The held pulses and the sum of their terms at points
  // held_first_..held_last_-1, while held_kept_.
  bool held_kept_ = false;
  std::vector<model_pulse> held_;
  std::vector<double> held_sum_;
  int held_first_ = 0;
  int held_last_ = 0;
};

// The model's concentration at the first n times into C[0..n-1]; returns
// the first failing point (n when none fails). The half-lives are read
// once, in double precision or rounded to single precision. Each point sums
// its terms in the same order as a point-by-point evaluation would (per
// component: basal, concentration at time 0, pulses), so the values do not
// depend on the loops running over components and pulses first.
int model_concentrations(const pulse_model_times& times, int n, const pulse_model_layout& layout,
                         const data_set_record& record, model_rounding rounding, std::vector<double>& C,
                         int& error_flag, std::span<const char> held_pulses = {}) {
  const auto f = component_fractions(layout, record, rounding);
  std::array<double, kMaxEliminationComponents> half_lives{};
  for (int i = 1; i <= layout.nHL; ++i) {
    const double HL = record.ANSWER(layout.half_life_index(i));
    if (!(HL > 0.0)) {
      error_flag = 1;
      return 0;
    }
    half_lives[i - 1] = rounding == model_rounding::kQuick ? static_cast<float>(HL) : HL;
  }
  const std::vector<double>& t = times.values();
  const bool ascending = times.ascending();
  const const_pulse_model_view model(record);
  const double P1 = model.basal();
  const double P2 = model.start_concentration();
  const double SD = model.SD();
  int fail = first_failing_pulse_point(n, layout, record, half_lives);
  // The pulses that count: a log height of -35 or below leaves a pulse out.
  thread_local std::vector<model_pulse> pulses;
  pulses.clear();
  for (int p = 1; p <= layout.nPk; ++p) {
    const double log_height = record.ANSWER(layout.log_height_index(p));
    if (log_height > -35.0) pulses.push_back({p, record.ANSWER(layout.position_index(p)), log_height});
  }
  C.assign(static_cast<std::size_t>(n), 0.0);
  for (int i = 1; i <= layout.nHL; ++i) {
    const double HL = half_lives[i - 1];
    const double fraction = f[i - 1];
    const double basal = fraction * P1 * HL * kInvLn2Eight;
    component_exponentials& decays = component_exponentials::of(i - 1, kLn2Eight / HL, times);
    fail = std::min(fail, decays.first_overflow());
    if (rounding == model_rounding::kNone) {
      decays.add_basal_and_start_in_double(basal, fraction * P2, C.data(), fail);
    } else {
      decays.add_basal_and_start(basal, fraction * P2, C.data(), fail);
    }
    const burst_terms::widths widths(SD, HL);
    const auto add_burst = [&](std::vector<weighted_burst>& list, const model_pulse& pulse) {
      list.emplace_back(widths, pulse.position, pulse_weight(fraction, pulse.log_height, rounding), C.data());
    };
    // A fit's evaluations (quick or in double precision) keep their bursts:
    // its polish differences one parameter at a time, and a search of part
    // of its pulses holds the others.
    if (ascending && rounding != model_rounding::kCurve && fail == n) {
      fail = kept_bursts::add(rounding == model_rounding::kQuick ? 0 : 1, i - 1, pulses, add_burst,
                              burst_shared(SD, HL, fraction), decays.bursts(), times, fail, C, held_pulses);
      continue;
    }
    if (ascending) {
      fail = add_every_burst(pulses, add_burst, decays.bursts(), t, fail);
      continue;
    }
    for (const model_pulse& pulse : pulses) {
      const burst_terms burst(0.0, widths, pulse.position);
      fail = add_burst_at_any_times(burst, pulse_weight(fraction, pulse.log_height, rounding), t, fail, C);
    }
  }
  return fail;
}

// The model's concentration at the first n times into FX1 of points
// 0..n-1. A failing point and every later one keep their FX1.
void evaluate_model(const pulse_model_times& times, int n, std::span<data_point> points,
                    const pulse_model_layout& layout, const data_set_record& record, model_rounding rounding,
                    int& error_flag, std::span<const char> held_pulses = {}) {
  // The sums, kept on the thread so that an evaluation allocates nothing.
  thread_local std::vector<double> C;
  const int fail = model_concentrations(times, n, layout, record, rounding, C, error_flag, held_pulses);
  for (int j = 0; j < fail; ++j) points[j].FX1 = static_cast<float>(C[j]);
  if (fail < n) error_flag = 1;
}

}  // namespace

void PULSE_MODEL_CURVE(std::span<data_point> points, const data_set_record& record, int& error_flag) {
  error_flag = 0;
  pulse_model_layout layout;
  const int n = read_points_and_layout(record, points.size(), layout);
  if (n < 0) {
    error_flag = 1;
    return;
  }
  std::vector<double> t(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) t[j] = points[j].X;
  evaluate_model(pulse_model_times(std::move(t)), n, points, layout, record, model_rounding::kCurve, error_flag);
}

void pulse_model_at_times(const pulse_model_times& times, const pulse_model_layout& layout,
                          const data_set_record& record, std::span<data_point> points, int& error_flag,
                          std::span<const char> held_pulses) {
  error_flag = 0;
  if (!pulse_model_layout_usable(layout)) {
    error_flag = 1;
    return;
  }
  if (times.size() > points.size()) {
    // Only the times of the points held count, also for their order.
    const std::vector<double>& t = times.values();
    const pulse_model_times held(std::vector<double>(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(points.size())));
    evaluate_model(held, static_cast<int>(held.size()), points, layout, record, model_rounding::kQuick, error_flag,
                   held_pulses);
    return;
  }
  evaluate_model(times, static_cast<int>(times.size()), points, layout, record, model_rounding::kQuick, error_flag,
                 held_pulses);
}

void pulse_model_in_double(const pulse_model_times& times, const pulse_model_layout& layout,
                           const data_set_record& record, std::vector<double>& C, int& error_flag) {
  error_flag = 0;
  if (!pulse_model_layout_usable(layout)) {
    error_flag = 1;
    return;
  }
  const int n = static_cast<int>(times.size());
  if (model_concentrations(times, n, layout, record, model_rounding::kNone, C, error_flag) < n) error_flag = 1;
}

bool pulse_terms_in_double(const pulse_model_times& times, const pulse_model_layout& layout,
                           const data_set_record& record, int p, std::vector<double>& D, int& first, int& last) {
  const int n = static_cast<int>(times.size());
  first = last = 0;
  if (!times.ascending() || !pulse_model_layout_usable(layout) || p < 1 || p > layout.nPk || layout.nHL < 1 ||
      D.size() != times.size())
    return false;
  const double log_height = record.ANSWER(layout.log_height_index(p));
  const double SD = const_pulse_model_view(record).SD();
  if (log_height > 35.0 || !(SD > 0.0)) return false;
  if (log_height <= -35.0) return true;
  const auto f = component_fractions(layout, record, model_rounding::kNone);
  first = n;
  for (int i = 1; i <= layout.nHL; ++i) {
    const double HL = record.ANSWER(layout.half_life_index(i));
    if (!(HL > 0.0)) break;
    const component_exponentials& decays = component_exponentials::of(i - 1, kLn2Eight / HL, times);
    if (decays.first_overflow() < n) break;
    weighted_burst burst(burst_terms::widths(SD, HL), record.ANSWER(layout.position_index(p)),
                         pulse_weight(f[i - 1], log_height, model_rounding::kNone), D.data());
    const int end = add_bursts_at_ascending_times(std::span(&burst, 1), decays.bursts(), times.values(), n);
    first = std::min(first, burst.first);
    last = std::max({last, burst.first, burst.end, burst.stop});
    if (end < n) break;
    if (i == layout.nHL) return true;
  }
  // A failed evaluation leaves D as it was.
  std::fill(D.begin() + std::min(first, last), D.begin() + last, 0.0);
  first = last = 0;
  return false;
}

int SECRETION_RATE_AT_DATA(std::span<data_point> points, const data_set_record& record) {
  pulse_model_layout layout;
  const int n = read_points_and_layout(record, points.size(), layout);
  if (n < 0) return 1;
  const const_pulse_model_view model(record);
  const float basal = static_cast<float>(model.basal());
  const float SD = static_cast<float>(model.SD());
  for (int j = 0; j < n; ++j) points[j].FX2 = basal;
  // At rising times and a positive SD the points a pulse reaches (exponent
  // above -40) lie together: each pulse then visits only those.
  bool together = SD > 0.0f && std::isfinite(SD);
  for (int j = 0; together && j < n; ++j) {
    together = std::isfinite(points[j].X) && (j == 0 || points[j - 1].X <= points[j].X);
  }
  for (int p = 1; p <= layout.nPk; ++p) {
    const float centre = static_cast<float>(record.ANSWER(layout.position_index(p)));
    const double height = std::pow(10.0, record.ANSWER(layout.log_height_index(p)));
    const auto u = [&](const data_point& point) { return (point.X - centre) / SD; };
    const auto exponent = [&](const data_point& point) { return -0.5f * u(point) * u(point); };
    const auto reaches = [&](const data_point& point) { return exponent(point) > -40.0f; };
    int first = 0, last = n;
    if (together) {
      const auto begin = points.begin(), end = points.begin() + n;
      const auto from =
          std::partition_point(begin, end, [&](const data_point& q) { return u(q) < 0.0f && !reaches(q); });
      first = static_cast<int>(from - begin);
      last = static_cast<int>(
          std::partition_point(from, end, [&](const data_point& q) { return u(q) < 0.0f || reaches(q); }) - begin);
    }
    for (int j = first; j < last; ++j) {
      const float e = exponent(points[j]);
      if (e > -40.0f) points[j].FX2 = static_cast<float>(points[j].FX2 + height * std::exp(e));
    }
  }
  return 0;
}

}  // namespace tervalix
