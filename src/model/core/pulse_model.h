// The pulse secretion model: a constant basal secretion plus Gaussian
// secretion pulses of one shared SD, eliminated through one to three
// first-order components. Its parameters (pulse_model) live in a data set's
// record, where pulse_model_view reads and writes them: the counts and first
// indexes in the integer table, parameter k's value in ANSWER(k) and its fit
// flag in FIT_FLAG(k).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "data/core/data_set.h"

namespace tervalix {

inline constexpr int kMaxEliminationComponents = 3;

// The parameter numbers of the parameters every model has, in front of its
// elimination and its pulses: the basal secretion, the concentration at time
// 0, the pulses' SD and the first half-life (kHL of every model built here).
inline constexpr int kBasalParameter = 1;
inline constexpr int kStartConcentrationParameter = 2;
inline constexpr int kSDParameter = 3;
inline constexpr int kFirstHalfLifeParameter = 4;

// kPk of a model of nHL components from kFirstHalfLifeParameter on: the
// pulses follow its half-lives and the fractions between them.
constexpr int first_pulse_parameter(int nHL) { return kFirstHalfLifeParameter + 2 * nHL - 1; }

// The counts and first indexes of a record's pulse model; by default those
// of a record that holds no model.
struct pulse_model_layout {
  int nHL = 0;  // elimination components
  int kHL = kFirstHalfLifeParameter;  // ANSWER index of the first half-life
  int nPk = 0;  // secretion pulses (a negative count means none)
  int kPk = kFirstHalfLifeParameter + 1;  // ANSWER index of the first pulse position
  int last_parameter() const { return kPk + 2 * nPk - 1; }
  int half_life_index(int component) const { return kHL + 2 * (component - 1); }
  int fraction_index(int component) const { return kHL + 2 * (component - 1) - 1; }
  int position_index(int pulse) const { return kPk + 2 * (pulse - 1); }
  int log_height_index(int pulse) const { return kPk + 2 * (pulse - 1) + 1; }
};

// The pulse model in a record, read (Record = const data_set_record) or read
// and written (Record = data_set_record) in place. The counts and first
// indexes are read anew at every call, so that a change to them moves the
// parameters the view names. Components c and pulses p count from 1.
template <typename Record>
class basic_pulse_model_view {
 public:
  explicit basic_pulse_model_view(Record& record) : record_(&record) {}

  decltype(auto) nHL() const { return record_->INTEGER(kComponentCountInteger); }
  decltype(auto) kHL() const { return record_->INTEGER(kFirstHalfLifeInteger); }
  decltype(auto) nPk() const { return record_->INTEGER(kPulseCountInteger); }
  decltype(auto) kPk() const { return record_->INTEGER(kFirstPulseInteger); }
  pulse_model_layout layout() const { return {nHL(), kHL(), nPk(), kPk()}; }
  void set_layout(const pulse_model_layout& layout) const
    requires(!std::is_const_v<Record>)
  {
    nHL() = layout.nHL;
    kHL() = layout.kHL;
    nPk() = layout.nPk;
    kPk() = layout.kPk;
  }

  // Parameter k's value and fit flag (1 fitted, 0 held), k = 1..200.
  decltype(auto) value(int k) const { return record_->ANSWER(k); }
  decltype(auto) fit_flag(int k) const { return record_->FIT_FLAG(k); }

  decltype(auto) basal() const { return value(kBasalParameter); }
  decltype(auto) start_concentration() const { return value(kStartConcentrationParameter); }
  decltype(auto) SD() const { return value(kSDParameter); }
  decltype(auto) half_life(int c) const { return value(half_life_index(c)); }
  decltype(auto) fraction(int c) const { return value(fraction_index(c)); }
  decltype(auto) position(int p) const { return value(position_index(p)); }
  decltype(auto) log_height(int p) const { return value(log_height_index(p)); }

  int half_life_index(int c) const { return layout().half_life_index(c); }
  int fraction_index(int c) const { return layout().fraction_index(c); }
  int position_index(int p) const { return layout().position_index(p); }
  int log_height_index(int p) const { return layout().log_height_index(p); }

 private:
  Record* record_;
};

using pulse_model_view = basic_pulse_model_view<data_set_record>;
using const_pulse_model_view = basic_pulse_model_view<const data_set_record>;

// Reads the layout from the record. False when it cannot be used: more than
// three components, or a half-life, fraction or pulse index outside 1..200.
bool read_pulse_model_layout(const data_set_record& record, pulse_model_layout& layout);
// The same test for a layout held elsewhere.
bool pulse_model_layout_usable(const pulse_model_layout& layout);

// The fractions of the elimination components in single precision: the
// stored FRACTION(2..nHL), and component 1 takes what the others leave.
std::array<float, kMaxEliminationComponents> elimination_fractions(const pulse_model_layout& layout,
                                                                   const data_set_record& record);

// True when the point's DY can weight its residual (Y - FX1) / DY: finite,
// not zero and not the missing value. Other points carry no weight.
bool has_usable_uncertainty(const data_point& point);

// The record's point count when the caller's copy holds that many points,
// else -1.
int record_point_count(const data_set_record& record, std::size_t points_held);

// The point count as above, with the layout read into layout; -1 when either
// is unusable.
int read_points_and_layout(const data_set_record& record, std::size_t points_held, pulse_model_layout& layout);

// The 13-character labels of parameters 1..np (element k-1 is parameter k),
// e.g. "BASAL SEC.", "HALF-LIFE(1)", "POSITION-1", "LogHEIGHT-12", for a
// layout that read_pulse_model_layout accepted.
std::vector<std::string> pulse_model_labels(const pulse_model_layout& layout);

// G(z), the integral of exp(-s^2) from minus infinity to z, through the
// six-coefficient erf approximation of Abramowitz and Stegun 7.1.28.
double GAUSS_INTEGRAL(double z);

// Concentration at time t through one component of half-life HL caused by a
// pulse of height 1 centred at T with SD, counting its secretion from lo up to
// min(t, hi). Sets error_flag to 1 (and returns 0) when the burst exponent
// exceeds 40 or SD or HL is not positive; leaves it alone otherwise.
double BURST_CONTRIBUTION(double lo, double hi, double t, double SD, double T, double HL,
                          int& error_flag);

// Model concentration at every point's X into FX1. error_flag 0 on success,
// 1 when an exponent or a log height left its range, or when the record's
// model cannot be evaluated (bad counts or indexes, a half-life or a pulse's
// SD that is not positive); the failing point and every later one keep their
// FX1.
void PULSE_MODEL_CURVE(std::span<data_point> points, const data_set_record& record, int& error_flag);

// The times of model evaluations in double precision, with what the model
// asks of them taken once: whether they rise, and a serial number that names
// this set of times, so that tables kept from one evaluation to the next
// know them again without comparing them. A fit takes its times once for its
// thousands of evaluations. The times cannot change after they are taken.
class pulse_model_times {
 public:
  pulse_model_times() : pulse_model_times(std::vector<double>{}) {}
  explicit pulse_model_times(std::span<const float> times);
  explicit pulse_model_times(std::vector<double> times);

  const std::vector<double>& values() const { return t_; }
  std::size_t size() const { return t_.size(); }
  // True when each time is at most the next, none NaN: a pulse then
  // reaches one run of points.
  bool ascending() const { return ascending_; }
  std::uint64_t serial() const { return serial_; }

 private:
  std::vector<double> t_;
  bool ascending_;
  std::uint64_t serial_;
};

// The same concentration at the given times, for a fit that keeps its own
// copies: the counts come from layout (refused as read_pulse_model_layout
// refuses them), the half-lives are rounded to single precision once per call, and the values
// go into FX1 of the first points. held_pulses, when given, names the pulses
// (element p non-zero for pulse p) that a fit's search holds where they are:
// each point then adds their terms' sum, formed once for their values, before
// the other pulses' terms (a sum of the same bits at every evaluation of the
// same values and pulses held).
void pulse_model_at_times(const pulse_model_times& times, const pulse_model_layout& layout,
                          const data_set_record& record, std::span<data_point> points, int& error_flag,
                          std::span<const char> held_pulses = {});

// The same concentration at every time in double precision throughout (the
// half-lives, fractions and pulse heights as the record holds them), into
// C, for a fit's steps that difference the model more finely than its
// single-precision values resolve. error_flag as pulse_model_at_times sets
// it (C then holds no usable values).
void pulse_model_in_double(const pulse_model_times& times, const pulse_model_layout& layout,
                           const data_set_record& record, std::vector<double>& C, int& error_flag);

// The terms pulse p (1..nPk) adds to pulse_model_in_double's concentration,
// summed over the components, at rising times: added to D, which holds a
// zero for each time, at points first..last-1 (first = last when the pulse
// adds nothing). A fit's polish differences these alone where it moves only
// that pulse: the other pulses' terms cancel from the difference. False,
// with D as it was, when the times do not rise or the pulse's evaluation
// fails (an exponent past 40, a log height above 35, a width that is not
// positive): the caller then evaluates the whole model.
bool pulse_terms_in_double(const pulse_model_times& times, const pulse_model_layout& layout,
                           const data_set_record& record, int p, std::vector<double>& D, int& first, int& last);

// Model secretion rate at every point's X into FX2. Returns 0, or 1 when the
// record's counts or indexes are unusable (then nothing is written).
int SECRETION_RATE_AT_DATA(std::span<data_point> points, const data_set_record& record);

}  // namespace tervalix
