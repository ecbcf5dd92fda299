// Pulse triage of the deconvolution analyses: pulses outside the data's time
// range are removed, the closest pair is combined when nearly coincident, and
// after a fit the pulse whose removal least worsens the fit goes when an F
// test finds it not significant. Each step asks the user through the
// display, or acts alone with automatic triage.
#pragma once

#include <string>

#include "deconv/deconv_fit.h"
#include "deconv/fit_outputs.h"

namespace tervalix {

struct pulse_test_memory;

// The answers of a question the pulse tests ask, numbered as a message box
// numbers them.
enum display_answer : int { kDisplayCancel = 0, kDisplayYes = 1, kDisplayNo = 2 };

// What the Calculate, its pulse tests and the automatic cycle report and
// poll as a fit does, and where they ask and tell the user and log. Every
// member may be left empty: the routine then goes without it.
struct calculation_observer : fit_observer {
  // The parameter a question of the pulse tests is about (its grid row).
  std::function<void(int row)> select_row;
  // A question with Yes and No, and Cancel when offered (Yes the default),
  // answered kDisplayYes, kDisplayNo or kDisplayCancel (left empty: Yes); a
  // failure told in a box with an OK button; a line into the session log.
  std::function<int(const std::string& title, const std::string& text, bool offer_cancel)> ask;
  std::function<void(const std::string& title, const std::string& text)> tell;
  std::function<void(const std::string& line)> log;
  // The progress of a significance-test refit run beside others, called on
  // that refit's own thread with the tested pulse's rank in its start (1 =
  // the smallest): at each of its cancel polls (ended false), and once when
  // it has ended and the test knows whether it ends the pass (ended true).
  // Tests hold refits back with it; it must touch nothing another refit uses.
  std::function<void(int rank, bool ended)> refit_progress;
};

// The driver's settings that decide how pulses are tested.
struct pulse_test_settings {
  int mode = 1;               // 0 Quillotan (tests are made), otherwise Deconv (pulses only sorted)
  bool auto_triage = false;   // decide without asking
  float triage_p = 0.05f;     // the P above which automatic triage removes a pulse
  int stage = 0;              // the automatic cycle's stage; 0 outside the cycle
  // In the automatic cycle, what the significance test learnt in its earlier
  // Calculate steps (peak_significance.h): a pulse is then refitted only where
  // the model changed around it, and its refit searches only around it. None:
  // every pulse refitted in full.
  pulse_test_memory* memory = nullptr;
};

// TRIAGE_PEAKS: one triage call. pass_flag not 0 (before a fit): questions
// offer Yes and No and the variance-of-fit test is not made; 0 (after a fit):
// Yes, No and Cancel, and all three tests. Lines go to the end of the
// listing of files and, through the display, to the session log. Returns 1 when a pulse was removed or a pair combined:
// the pulses are then sorted and the model, the fit quality, REAL(2) and FX2
// recomputed, the grid's values, the graph and the fit being left to the
// caller. Returns 0 otherwise.
int TRIAGE_PEAKS(deconv_work& work, const calculation_observer& display, const fit_outputs& files, int pass_flag,
                 const pulse_test_settings& settings);

// The full display of the working model: statistics into FX1, FX2, the fit
// quality field and REAL(2), then the graph.
void show_working_model(deconv_work& work, const fit_observer& display);

// Removes pulse p: the last pulse's position and log height take its place
// (the fit flags stay with their rows), nPk and the row count drop.
void remove_pulse(deconv_work& work, const fit_observer& display, int p);

// The weighted residual sum of squares of FX1 over the points with REPS > 0,
// each term in single precision, and their count.
double weighted_residual_sum(std::span<const data_point> points, int& n);

// The probability level at which the data need a pulse: SS_without and
// SS_with are the weighted residual sums without and with it, rho the serial
// correlation of the residuals with it (residual_serial_correlation). The
// larger of the F test of the two sums (F_PROBABILITY with 2 and nu2 degrees
// of freedom), which judges the increase of the sum against the residuals of
// the fit, and of its chi-square with 2 degrees of freedom, which judges it
// against the data's own uncertainties (the residuals being weighted by
// them); both between 0.495 and 0.9951. by_uncertainties, when given, tells
// whether the level is the chi-square's.
float pulse_removal_level(int nu2, double SS_without, double SS_with, double rho, bool* by_uncertainties = nullptr);

// How the weighted residuals (Y - FX1)/DY of the points with REPS > 0,
// taken in their order, follow each other, as the lag-one correlation rho
// whose geometric fall over the lags (rho^k at lag k) has the same sum: with
// S the sum of the autocorrelations from lag 1 on while they stay above 0
// (each the sum of the products k points apart over the sum of squares),
// rho = S / (1 + S), so that (1 - rho) / (1 + rho) = 1 / (1 + 2 S) is the
// share of independent residuals among them. 0 without residuals, or when
// neighbours do not correlate above 0.
double residual_serial_correlation(std::span<const data_point> points);

// A question through the display's ask (Yes, No, and Cancel when offered):
// kDisplayYes, kDisplayNo or kDisplayCancel; Yes when the display asks nothing.
int ask_user(const calculation_observer& display, const std::string& title, const std::string& text,
             bool offer_cancel);
// A line into the session log through the display's log, if it has one.
void log_line(const calculation_observer& display, const std::string& line);
// A row of the parameter grid selected through the display's select_row, if it has one.
void select_grid_row(const calculation_observer& display, int row);

}  // namespace tervalix
