// The pulse-number significance test: each pulse of the working model,
// smallest first, is switched off and the model refitted without it; an F
// test of the two weighted residual sums says whether the data need it, and
// the pulse is removed when they do not (asked, or by automatic triage).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "deconv/core/deconv_fit.h"
#include "deconv/core/fit_outputs.h"
#include "deconv/core/peak_triage.h"

namespace tervalix {

// What the significance test of an automatic analysis keeps from one start
// to the next: each pulse it kept, with the increase of the weighted
// residual sum that the refit without it left, and the model around it then.
// A pulse's removal marks the residuals for a few half-lives after it, and
// only pulses that near can take its place: where the pulse, every pulse
// within its reach (three of the longest half-lives and four SDs on either
// side) and the shared parameters stand as they stood when it was refitted,
// and half the increase then still keeps it against the current model's
// residuals, it is kept without a refit. The Calculate steps of the cycle
// change the model near the pulse each adds, so most pulses are refitted
// once or twice, not in every step.
struct pulse_test_memory {
  struct pulse {
    double position = 0.0;
    double log_height = 0.0;
    double increase = 0.0;                         // SS without it minus SS with it
    std::vector<std::pair<double, double>> near;  // positions and log heights within its reach, itself too
    std::vector<double> shared;                    // P(1) .. P(kPk - 1)
  };
  std::vector<pulse> kept;
};

enum class significance_outcome {
  kCompleted,       // every pulse passed without a removal (or Deconv mode)
  kStopped,         // the user answered Cancel
  kRefitCancelled,  // a refit was cancelled: abort is set
  kFailed,          // a refit was refused or its files could not replace the driver's; a failure says which
};

// Where a significance test stands while a question of it is answered.
struct significance_test_state;

// What a call of the significance test left: a question it needs answered
// before it goes on, or (none) how it ended; and the log lines and failures
// it came to, in their order, before the question.
struct significance_step {
  std::optional<pulse_question> question;
  significance_outcome outcome = significance_outcome::kCompleted;
  std::vector<calculation_notice> notices;
};

// TEST_PEAK_NUMBER_SIGNIFICANCE: refits form their listing and answer file
// as texts; a removal puts the accepted refit's answer file and listing in
// place of those of files and starts the test again on the reduced model.
// With automatic triage a refit whose start, polished alone, keeps its pulse
// by a wide margin is not run in full; with the settings' memory (the
// automatic cycle) a pulse that the memory keeps is not refitted at all, and
// each refit searches only around its pulse (changed_pulses_scope). On the
// end the record holds the model of the last start (the caller's model when
// nothing was removed), the row count, nPk and the RMS weighted residual
// agree with it. In Deconv mode the model is only evaluated and shown. The
// refits draw their starts from random, which ends where the refits taken
// left it. Manual triage asks whether to test each pulse and, after its
// refit, whether to remove it: the call returns the question with state
// holding where the test stands, and is called again with that state, the
// answer and the work unchanged; state is empty again at the end.
significance_step TEST_PEAK_NUMBER_SIGNIFICANCE(deconv_work& work, const calculation_observer& display,
                                                const fit_outputs& files, int& abort,
                                                const pulse_test_settings& settings, random_generator& random,
                                                std::shared_ptr<significance_test_state>& state,
                                                std::optional<pulse_answer> answer = std::nullopt);

}  // namespace tervalix
