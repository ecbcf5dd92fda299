// The deconvolution driver's side of the pulse tests' questions: each
// question worded and asked in a message box, and the Calculate's steps run
// to their ends with the questions they return asked and their log lines
// written.
#pragma once

#include "deconv/deconv_calculation.h"
#include "deconv/peak_triage.h"

namespace tervalix {

// The title and the text of a question of the pulse tests.
struct pulse_question_words {
  std::string title;
  std::string text;
};
pulse_question_words words_of(const pulse_question& question);

// The question asked after the query sound with the question icon, Yes/No,
// or Yes/No/Cancel when Cancel is offered, Yes the default.
pulse_answer ask_pulse_question(const pulse_question& question);

// The triage before the fit and the fits and tests of a Calculate, each
// asked what it returns until it ends; the log lines before a question are
// written before it is asked.
void triage_before_fit_asking(calculation& c);
calculation_end fit_and_test_asking(calculation& c, fit_outcome_kind& ended);

}  // namespace tervalix
