// The questions of the pulse triage and the significance test as the
// deconvolution driver asks them, and the failures of its analyses as it
// tells them: their titles and texts, the message boxes they are shown in,
// and the loops that answer a Calculate's questions and resume it with the
// answers.
#include "deconv/pulse_test_questions.h"

#include "deconv/core/deconv_report.h"
#include "platform/dialogs.h"
#include "platform/questions.h"
#include "numeric_text/number_text.h"

namespace tervalix {

namespace {

std::string peak(int p) { return INTEGER_TO_TEXT(p); }

// The time and share of secretion of the pulse a significance question is about.
std::string significance_place(const pulse_question& q) {
  // Opens with its own line break and ends without one, so a caller can append it straight after
  // its sentence and then add more, as the refitted-peak question does.
  return "\rTime = " + time_text(q.time) + "\rIt contains " + three_decimals_text(q.share) +
         "% of the Total Pulsatile Secretion";
}

// "Peak 2", or "Peaks 2, 5" with the numbers of several.
std::string peaks_text(const std::vector<int>& pulses) {
  std::string numbers;
  // The separator goes in only once numbers holds something, so pulses 2 and 5 give "2, 5" with no
  // comma at either end.
  for (int p : pulses) numbers += (numbers.empty() ? "" : ", ") + peak(p);
  // Only a list of exactly one gets the singular; an empty list would read "Peaks " with no number
  // after it.
  return (pulses.size() == 1 ? "Peak " : "Peaks ") + numbers;
}

// The box of a failure the significance test stopped at.
box_words significance_failure(const std::string& text) {
  return {"Statistical Significance Test", text + "\rThe significance test was stopped."};
}

// Whatever the box returns other than Yes or No counts as Cancel, even for a box that showed no
// Cancel button.
pulse_answer answer_of(int box_answer) {
  if (box_answer == kAnswerYes) return pulse_answer::kYes;
  return box_answer == kAnswerNo ? pulse_answer::kNo : pulse_answer::kCancel;
}

// The notices before the question written and told, the question asked.
pulse_answer ask_after_notices(analysis_context& context, calculation& c, const pulse_question& question) {
  // Writing the notices also empties the list, so the next call in the same calculation starts
  // afresh and nothing is told twice.
  write_notices(context, c.notices);
  return ask_pulse_question(context, question);
}

}  // namespace

// Which fields of q are read depends on its kind: first and first_time only for coincident peaks,
// P only for the two questions that quote a probability, share only for the two significance
// questions.
box_words words_of(const pulse_question& q) {
  switch (q.kind) {
    case pulse_question_kind::kOutOfRange:
      return {"Peak Out of Range Query", "Peak " + peak(q.pulse) + " is outside the range of the data.\rTime = " +
                                             time_text(q.time) + "\rShould it be removed?"};
    case pulse_question_kind::kCoincident:
      return {"Peak Coincident Query", "Peaks " + peak(q.first) + " and " + peak(q.pulse) +
                                           " appear to be nearly coincident.\rTime = " + time_text(q.first_time) +
                                           " and " + time_text(q.time) + "\rShould they be combined?"};
    case pulse_question_kind::kVarianceOfFit:
      return {"Initial Variance-of-Fit Triage", "Peak " + peak(q.pulse) + " has a P > " + three_decimals_text(q.P) +
                                                    " of not being significant!\rTime = " + time_text(q.time) +
                                                    "\rShould it be removed?"};
    case pulse_question_kind::kTestSignificance:
      return {"Statistical Significance Test",
              "Test for Statistical Significance of Peak Number " + peak(q.pulse) + "?" + significance_place(q)};
    case pulse_question_kind::kRemoveRefitted:
      return {"Significant Variance-of-Fit Reduction",
              "Test for Statistical Significance of Peak Number " + peak(q.pulse) + "." + significance_place(q) +
                  " \rand  has a P = " + three_decimals_text(q.P) + " of not being significant!\rShould it be removed?"};
  }
  // Reached only by a value outside the enumerators, since every case above returns; a kind added
  // without a case here would be asked with an empty title and text.
  return {};
}

std::string words_of(fit_refusal refusal) {
  switch (refusal) {
    case fit_refusal::kNone:
      return "";
    case fit_refusal::kNoParameters:
      return "No Parameters Fit";
    case fit_refusal::kInvalidSelection:
      return "Invalid Parameter Selection";
    case fit_refusal::kNoPointsInUse:
      return "No Data Points in Use";
    case fit_refusal::kConstantData:
      return "Constant Data";
    case fit_refusal::kTooManyParameters:
      return "Too Many Parameters";
  }
  return "";
}

// Each kind reads its own fields of f: file for a file that could not be written or replaced,
// refusal and reason for a refused fit, pulses with from and to for pulses outside the data, pulse
// and refusal for a refused refit. Whoever builds the failure must fill the ones its kind uses.
box_words words_of(const calculation_failure& f) {
  switch (f.kind) {
    case calculation_failure_kind::kAnswerFileNotWritten:
      return {"Calculate", "The answer file could not be written:\r" + f.file};
    case calculation_failure_kind::kFitOutputsNotWritten:
      return {"Calculate", "The listing or the answer file of the fit could not be written."};
    case calculation_failure_kind::kFitRefused:
      return {"Calculate", words_of(f.refusal) + ":\r" + f.reason};
    case calculation_failure_kind::kPulsesOutsideData: {
      // One flag keeps verb and pronouns in step with peaks_text: pulse 3 alone gives "Peak 3 was
      // fitted", "it" and "its", while pulses 2 and 5 give "Peaks 2, 5 were fitted", "them" and
      // "their".
      const bool one = f.pulses.size() == 1;
      return {"Calculate", peaks_text(f.pulses) + (one ? " was" : " were") +
                               " fitted outside the time range of the data (" + time_text(f.from) + " to " +
                               time_text(f.to) + "):\rthe data do not determine " + (one ? "it" : "them") +
                               ". Remove " + (one ? "it" : "them") + " or clear " + (one ? "its" : "their") +
                               " fit flags."};
    }
    case calculation_failure_kind::kNothingToFit:
      return {"Calculate", f.reason};
    case calculation_failure_kind::kRefitNotReplaced:
      return significance_failure("The refit's results could not replace\r" + f.file);
    case calculation_failure_kind::kRefitRefused:
      return significance_failure("Peak " + peak(f.pulse) + " could not be tested: the fit without it was refused\r(" +
                                  words_of(f.refusal) + ").");
  }
  return {};
}

pulse_answer ask_pulse_question(analysis_context& context, const pulse_question& question) {
  const box_words words = words_of(question);
  play_sound(context.system_folder() + "query.wav");
  return answer_of(context.box(question.offer_cancel ? kButtonsYesNoCancel : kButtonsYesNo, kIconQuestion, words.text,
                               words.title, 1));
}

namespace {

// False for a caution about results the calculation still delivered: pulses
// fitted outside the data are stored with the fit, the listing says which.
bool fails_the_step(calculation_failure_kind kind) {
  // The kinds that fail the step break out to the final return, so a kind missing from this list
  // would also count as a failure.
  switch (kind) {
    case calculation_failure_kind::kPulsesOutsideData:
      return false;
    case calculation_failure_kind::kAnswerFileNotWritten:
    case calculation_failure_kind::kFitOutputsNotWritten:
    case calculation_failure_kind::kFitRefused:
    case calculation_failure_kind::kNothingToFit:
    case calculation_failure_kind::kRefitNotReplaced:
    case calculation_failure_kind::kRefitRefused:
      break;
  }
  return true;
}

}  // namespace

void tell_failure(analysis_context& context, const calculation_failure& failure) {
  const box_words words = words_of(failure);
  context.box(kButtonsOk, kIconExclamation, words.text, words.title);
  // The recorded failure joins the box's title and text, so it keeps the line breaks the text has
  // in the box.
  if (fails_the_step(failure.kind)) context.fail(words.title + ": " + words.text);
}

void write_notices(analysis_context& context, std::vector<calculation_notice>& notices) {
  for (const calculation_notice& notice : notices) {
    if (notice.what == calculation_notice::kind::kLog) {
      context.log(notice.text);
    } else {
      tell_failure(context, notice.failure);
    }
  }
  // The callers pass the calculation's own list and come back here after each question, so without
  // this the earlier notices would be logged and told again.
  notices.clear();
}

void triage_before_fit_asking(analysis_context& context, calculation& c) {
  // The first call carries no answer and each later one hands over the answer to the question just
  // returned, so two questions make three calls. The answer is an argument, so the notices are
  // written and the box closed before the triage resumes. A Cancel is passed on like the other
  // answers; the loop ends only when no question comes back.
  for (std::optional<pulse_question> asked = triage_before_fit(c); asked;) {
    asked = triage_before_fit(c, ask_after_notices(context, c, *asked));
  }
  write_notices(context, c.notices);
}

calculation_end fit_and_test_asking(analysis_context& context, calculation& c, fit_outcome_kind& ended) {
  // While a step carries a question it is only a pause, and its end is read once a step comes back
  // without one. The same c and ended go into every call, so the caller must keep both alive and
  // unchanged between questions.
  calculation_step step = fit_and_test(c, ended);
  while (step.question) step = fit_and_test(c, ended, ask_after_notices(context, c, *step.question));
  // Picks up what the last call left behind, which no question followed; the loop writes only the
  // notices that come before a question.
  write_notices(context, c.notices);
  return step.end;
}

}  // namespace tervalix
