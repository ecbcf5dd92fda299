// The pulse-number significance test of the deconvolution driver. It keeps
// the model of its last start, a table of the pulses by amplitude with their
// share of the total, and two temporary files for the refits, which it
// deletes or renames onto the driver's files before it returns.
#include "deconv/peak_significance.h"

#include <array>
#include <cmath>
#include <vector>

#include "deconv/deconv_model.h"
#include "deconv/f_quantile.h"
#include "model/pulse_model.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "session/number_text.h"
#include "session/session_files.h"
#include "session/text_utils.h"

namespace tervalix {

namespace {

// A log10 height, so the pulse's amplitude becomes 1.0E-15. A logarithm cannot express 0, and this
// keeps the pulse's rows in the model while its contribution all but vanishes.
constexpr double kSwitchedOff = -15.0;
constexpr const char* kQuestionTitle = "Statistical Significance Test";

// Keeps only the parameters, the flags and the pulse count. The other integer words, such as the
// first-pulse index, are not restored, so they must not change between take and restore.
struct saved_model {
  std::array<double, kAnswerRows> answer{};
  std::array<int, kAnswerRows> flag{};
  int nPk = 0;

  void take(const data_set_record& r) {
    std::copy_n(r.ANSWER_TABLE.begin(), kAnswerRows, answer.begin());
    flag = r.FIT_FLAG_TABLE;
    nPk = r.INTEGER(3);
  }
  void restore(data_set_record& r) const {
    std::copy(answer.begin(), answer.end(), r.ANSWER_TABLE.begin());
    r.FIT_FLAG_TABLE = flag;
    r.INTEGER(3) = nPk;
  }
};

// The pulse number travels with the amplitude because sorting loses the model's order.
struct pulse_share {
  float amplitude;
  int pulse;
};

// The refits' listing and answer file, deleted on every way out.
struct refit_files {
  std::string listing = scratch_file_name("LIST2_", ".lst");
  std::string answers = scratch_file_name("bst2_", ".bst");
  // The names are tested first because a refit may have written nothing, or its files may already
  // have been renamed onto the driver's.
  ~refit_files() {
    if (file_exists(listing)) delete_file(listing);
    if (file_exists(answers)) delete_file(answers);
  }
};

void show_grid(const deconv_display& display) {
  if (display.show_flags) display.show_flags();
  if (display.show_values) display.show_values();
}

void select(const deconv_display& display, int row) {
  if (display.select_row) display.select_row(row);
}

void tell_failure(const std::string& text) {
  message_box(kButtonsOk, kIconExclamation, text, kQuestionTitle);
}

// One start of the test: the model evaluated and shown, the pulses ordered
// by amplitude and the full model's residual sum.
struct test_start {
  saved_model model;
  std::vector<pulse_share> shares;
  float total = 0.0f;
  double SS0 = 0.0;
  int n = 0;
};

test_start start_test(deconv_work& work, const deconv_display& display) {
  test_start s;
  data_set_record& r = work.record;
  // Taken before anything else, as this is the state each later refit starts from and the test
  // finally returns to.
  s.model.take(r);
  PULSE_MODEL_CURVE(work.points, r, work.model_error_flag);
  if (display.set_rows) display.set_rows(work.grid_rows);
  show_grid(display);
  SECRETION_RATE_AT_DATA(work.points, r);
  if (display.show_graph) display.show_graph();
  const int kPk = r.INTEGER(4);
  for (int p = 1; p <= r.INTEGER(3); ++p) {
    // The model stores log10 heights, one row after the position: with kPk = 5, pulse 2 has its
    // height in row 8, and a value of 2 there means an amplitude of 100.
    const float A = static_cast<float>(std::pow(10.0, r.ANSWER(kPk + 2 * p - 1)));
    s.shares.push_back({A, p});
    s.total += A;
  }
  // Ascending order, so the smallest pulse is tested first. Writing the bound as i + 1 avoids an
  // unsigned wrap below 0 when there are no pulses.
  for (std::size_t i = 0; i + 1 < s.shares.size(); ++i) {
    for (std::size_t j = i + 1; j < s.shares.size(); ++j) {
      if (s.shares[j].amplitude < s.shares[i].amplitude) std::swap(s.shares[i], s.shares[j]);
    }
  }
  s.SS0 = weighted_residual_sum(work.points, s.n);
  return s;
}

// Puts the accepted refit's files in place of the driver's. False, with the
// user told, when either cannot replace its file.
bool replace_driver_files(const refit_files& refit, const std::string& answer_file_name,
                          const std::string& listing_name) {
  const std::pair<std::string, std::string> moves[] = {{refit.answers, trim_right(answer_file_name)},
                                                       {refit.listing, trim_right(listing_name)}};
  for (const auto& [from, to] : moves) {
    if (!rename_file(from, to)) {
      tell_failure("The refit's results could not replace\r" + to + "\rThe significance test was stopped.");
      return false;
    }
  }
  return true;
}

// Removes pulse q of the refitted model: the last pulse's values and fit
// flags take its place.
void remove_tested_pulse(deconv_work& work, const deconv_display& display, int q) {
  data_set_record& r = work.record;
  const int kPk = r.INTEGER(4);
  const int last = r.INTEGER(3);
  // Must run before remove_pulse, which moves the position and height but not the flags, and
  // lowers the count. With kPk = 5, q = 2 and four pulses, the flags of rows 11 and 12 go to 7 and
  // 8.
  for (int offset = 0; offset <= 1; ++offset) {
    r.FIT_FLAG(kPk + 2 * q - 2 + offset) = r.FIT_FLAG(kPk + 2 * last - 2 + offset);
  }
  remove_pulse(work, display, q);
  // The last pulse now stands in place q, which may break the order by position.
  if (r.INTEGER(3) >= 2) SORT_PEAKS_BY_POSITION(r);
}

}  // namespace

significance_outcome TEST_PEAK_NUMBER_SIGNIFICANCE(deconv_work& work, const deconv_display& display,
                                                   const std::string& listing_name,
                                                   const std::string& answer_file_name, int& abort,
                                                   const pulse_test_settings& settings) {
  data_set_record& r = work.record;
  if (r.INTEGER(3) <= 0) return significance_outcome::kCompleted;
  const refit_files refit;
  significance_outcome outcome = significance_outcome::kCompleted;
  test_start start = start_test(work, display);
  // In any other mode the loop is skipped: the model is still evaluated and shown, but no pulse is
  // tested.
  bool restart = settings.mode == 0;
  // Each removal starts a new pass over all remaining pulses, since their amplitudes and the
  // reference sum have changed. A pass without a removal ends the test, and the passes are finite
  // as each restart has one pulse fewer.
  while (restart) {
    restart = false;
    const int count = static_cast<int>(start.shares.size());
    for (int j = 1; j <= count && !restart; ++j) {
      select(display, 1);
      if (display.show_text)
        display.show_text(kPulseTestProgressField, INTEGER_TO_TEXT(j) + "/" + INTEGER_TO_TEXT(count));
      // Undoes the previous refit, which switched off another pulse and may have moved the rest,
      // so every pulse is tested against the same full model.
      start.model.restore(r);
      show_grid(display);
      const pulse_share& entry = start.shares[static_cast<std::size_t>(j - 1)];
      const int q = entry.pulse;
      const int row = r.INTEGER(4) + 2 * (q - 1);
      // A pulse with neither value fitted is passed over; one fitted value is enough for it to be
      // tested.
      if (r.FIT_FLAG(row) == 0 && r.FIT_FLAG(row + 1) == 0) continue;
      const std::string share = three_decimals_text(100.0f * entry.amplitude / start.total);
      const std::string pulse_words = "Peak Number " + INTEGER_TO_TEXT(q);
      const std::string where = "\rTime = " + time_text(r.ANSWER(row)) + "\rIt contains " + share +
                                "% of the Total Pulsatile Secretion";
      select(display, row + 1);
      if (!settings.auto_triage) {
        const int answer =
            ask_pulse_question(kQuestionTitle, "Test for Statistical Significance of " + pulse_words + "?" + where, true);
        // The break leaves only the inner loop, but restart is still false, so the outer loop ends
        // as well and the model is restored below.
        if (answer == kAnswerCancel) {
          outcome = significance_outcome::kStopped;
          break;
        }
        if (answer == kAnswerNo) continue;
      }

      abort = 0;
      // Without both flags at 0 the refit could move the switched-off pulse and raise it again,
      // and would not be a fit without it.
      r.FIT_FLAG(row) = 0;
      r.FIT_FLAG(row + 1) = 0;
      r.ANSWER(row + 1) = kSwitchedOff;
      if (display.show_flags) display.show_flags();
      int evaluations = 0;
      const deconv_fit_outcome refitted =
          FIT_DECONVOLUTION(work, display, refit.answers, refit.listing, abort, evaluations);
      if (abort != 0) {
        outcome = significance_outcome::kRefitCancelled;
        break;
      }
      if (refitted.kind == fit_outcome_kind::kRefused) {
        tell_failure("Peak " + INTEGER_TO_TEXT(q) + " could not be tested: the fit without it was refused\r(" +
                     refitted.refusal + ").\rThe significance test was stopped.");
        outcome = significance_outcome::kFailed;
        break;
      }
      int n = 0;
      const double SS1 = weighted_residual_sum(work.points, n);
      // The pulse is switched off, not removed, so grid_rows still counts its two rows and this is
      // the full model's degrees of freedom: 144 points and 30 rows give 114.
      const int nu2 = start.n - work.grid_rows;
      // The 2 stands for the position and height given up. A level of 0.90 becomes P = 0.10, and
      // the pulse goes at a limit of 0.05; a level of 0.97 becomes P = 0.03, and it stays.
      const float level = F_PROBABILITY(2, nu2, pulse_removal_F(nu2, SS1, start.SS0));
      const float P = 1.0f - level;
      const std::string P_text = three_decimals_text(P);
      select(display, row + 1);
      if (settings.auto_triage) {
        // Negated so that a P equal to the limit, or one that is not a number, keeps the pulse.
        if (!(P > settings.triage_p)) continue;
      } else {
        const int answer = ask_pulse_question("Significant Variance-of-Fit Reduction",
                                              "Test for Statistical Significance of " + pulse_words + "." + where +
                                                  " \rand  has a P = " + P_text +
                                                  " of not being significant!\rShould it be removed?",
                                              true);
        if (answer == kAnswerCancel) {
          outcome = significance_outcome::kStopped;
          break;
        }
        if (answer == kAnswerNo) continue;
      }

      // Done before the model loses the pulse, so when a file cannot be replaced the restore below
      // still brings back the model with it.
      if (!replace_driver_files(refit, answer_file_name, listing_name)) {
        outcome = significance_outcome::kFailed;
        break;
      }
      WRITE_LOG_LINE("Peak " + INTEGER_TO_TEXT(q) + " has a P > " + P_text +
                     " and was removed for being not significant!");
      // Works on the refitted values still in the record, so the remaining pulses keep the places
      // the refit gave them.
      remove_tested_pulse(work, display, q);
      // The reduced model becomes the new reference, so later restores cannot bring the pulse
      // back. The assignment replaces the list that entry refers into; entry must not be read
      // after it.
      start = start_test(work, display);
      restart = true;
    }
  }
  // Every way out of the loop comes here and drops the last unaccepted refit; pulses removed
  // earlier stay removed.
  start.model.restore(r);
  if (display.show_text) display.show_text(kPulseTestProgressField, std::string(8, ' '));
  show_grid(display);
  return outcome;
}

}  // namespace tervalix
