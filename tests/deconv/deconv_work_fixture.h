// A working model as the deconvolution driver holds it (record, points, quick
// arrays, row count, RMS, error flag), for the tests of the fit, the
// pulse triage and the significance test, and a display that records what
// those routines show.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "deconv/core/deconv_fit.h"
#include "deconv/core/deconv_model.h"
#include "deconv/core/peak_triage.h"
#include "deconv/core/quick_model.h"
#include "deconv/deconv_state.h"
#include "deconv/pulse_test_questions.h"
#include "model/core/pulse_model.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "support/reference_values.h"
#include "support/scratch_root.h"
#include "support/test_files.h"

namespace tervalix::deconv_testing {

struct pulse {
  double position;
  double log_height;
};

struct working_model : deconv_work {
  // What the driver's refresh does: quick arrays, row count, statistics.
  void refresh() {
    record.NUMBER_OF_POINTS = static_cast<int>(points.size());
    quick = make_quick_arrays(points);
    grid_rows = pulse_model_parameter_count(record);
    deconv_work& w = *this;
    evaluate_working_model(w);
  }

  // Pulse positions in model order.
  std::vector<double> positions() const {
    std::vector<double> p;
    for (int i = 0; i < record.INTEGER(3); ++i) p.push_back(record.ANSWER(record.INTEGER(4) + 2 * i));
    return p;
  }
};

// One half-life, the given pulses, points every dt from 0 with concentration
// 1 and uncertainty 0.1 (the caller sets Y).
inline working_model one_half_life_model(double basal, double C0, double SD, double half_life,
                                         const std::vector<pulse>& pulses, int n, float dt) {
  working_model m;
  m.record.FILENAME = "razevir.dat";
  m.record.INTEGER(1) = 1;
  m.record.INTEGER(2) = 4;
  m.record.INTEGER(3) = static_cast<int>(pulses.size());
  m.record.INTEGER(4) = 5;
  m.record.ANSWER(1) = basal;
  m.record.ANSWER(2) = C0;
  m.record.ANSWER(3) = SD;
  m.record.ANSWER(4) = half_life;
  for (std::size_t p = 0; p < pulses.size(); ++p) {
    m.record.ANSWER(5 + 2 * static_cast<int>(p)) = pulses[p].position;
    m.record.ANSWER(6 + 2 * static_cast<int>(p)) = pulses[p].log_height;
  }
  m.points.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    data_point& p = m.points[static_cast<std::size_t>(i)];
    p.X = dt * static_cast<float>(i);
    p.Y = 1.0f;
    p.DY = 0.1f;
    p.REPS = 1;
  }
  m.record.NUMBER_OF_POINTS = n;
  return m;
}

// Sets Y to the model's own concentration (times factor), so that the model
// fits exactly or by a known ratio.
inline void data_from_model(working_model& m, float factor = 1.0f) {
  m.record.NUMBER_OF_POINTS = static_cast<int>(m.points.size());
  int error = 0;
  PULSE_MODEL_CURVE(m.points, m.record, error);
  for (data_point& p : m.points) {
    p.Y = factor * p.FX1;
    p.DY = std::max(0.05f * p.Y, 0.01f);
  }
}

using testing_support::numbers_of;

// The samples that follow in a reference file (time, concentration,
// uncertainty a line) into a model of one or two half-lives with the given
// start values (basal, C0, SD, half-life, or half-life, fraction, half-life,
// then a position and log height a pulse), every parameter fitted.
inline working_model model_of_samples(std::istream& in, const std::vector<double>& start, int half_lives = 1) {
  std::vector<float> x, y, dy;
  float a, b, c;
  while (in >> a >> b >> c) {
    x.push_back(a);
    y.push_back(b);
    dy.push_back(c);
  }
  const int first_pulse = 2 * half_lives + 3;
  std::vector<deconv_testing::pulse> pulses;
  for (std::size_t k = first_pulse - 1; k + 1 < start.size(); k += 2) pulses.push_back({start[k], start[k + 1]});
  working_model m =
      one_half_life_model(start[0], start[1], start[2], start[3], pulses, static_cast<int>(x.size()), 10.0f);
  m.record.INTEGER(1) = half_lives;
  m.record.INTEGER(4) = first_pulse;
  for (std::size_t i = 0; i < x.size(); ++i) {
    m.points[i].X = x[i];
    m.points[i].Y = y[i];
    m.points[i].DY = dy[i];
  }
  for (int k = 1; k <= static_cast<int>(start.size()); ++k) {
    m.record.ANSWER(k) = start[static_cast<std::size_t>(k - 1)];
    m.record.FIT_FLAG(k) = 1;
  }
  m.refresh();
  return m;
}

// A display that records what it is asked to show, cancels at a given
// objective call and reports Plot As You Fit as set.
struct recording_display {
  std::vector<std::pair<fit_report, std::string>> texts;
  int polls = 0;
  int cancel_at = 0;  // 0: never
  bool plot = false;
  int graphs = 0;
  int value_puts = 0;
  int flag_puts = 0;
  std::vector<int> rows_set;
  std::vector<int> rows_selected;
  std::function<void(int)> on_poll;

  calculation_observer display() {
    calculation_observer d;
    d.cancel_requested = [this] {
      ++polls;
      if (on_poll) on_poll(polls);
      return polls == cancel_at;
    };
    d.progress = [this](fit_report kind, const std::string& text) { texts.emplace_back(kind, text); };
    // A status as the driver words it, where it shows it.
    d.status_shown = [this](const fit_status& status) { texts.emplace_back(shown_as(status), words_of(status)); };
    d.model_changed = [this](const deconv_work& work, model_shown what) {
      switch (what) {
        case model_shown::kValues:
          ++value_puts;
          break;
        case model_shown::kFlags:
          ++flag_puts;
          break;
        case model_shown::kRows:
          rows_set.push_back(work.grid_rows);
          break;
        case model_shown::kGraph:
          ++graphs;
          break;
        case model_shown::kFitTrial:
          value_puts += plot ? 1 : 0;
          graphs += plot ? 1 : 0;
          break;
      }
    };
    d.select_row = [this](int row) { rows_selected.push_back(row); };
    return d;
  }

  std::vector<std::string> texts_of(fit_report kind) const {
    std::vector<std::string> t;
    for (const auto& [k, text] : texts)
      if (k == kind) t.push_back(text);
    return t;
  }
};

// The synthetic razevir series of the Prelumen tests
// (tests/reference/prelumen_series.py) and its true pulse positions; the
// model starts as the default one of the driver.
inline working_model prelumen_series(std::vector<double>& positions) {
  std::ifstream in(std::string(TERVALIX_SOURCE_DIR) + "/tests/deconv/reference/prelumen_series.txt");
  std::string first;
  std::getline(in, first);
  std::istringstream words(first);
  for (double p; words >> p;) positions.push_back(p);
  std::vector<float> x, y, dy;
  for (float a, b, c; in >> a >> b >> c;) {
    x.push_back(a);
    y.push_back(b);
    dy.push_back(c);
  }
  working_model m = one_half_life_model(0.0, 0.0, 5.0, 50.0, {}, static_cast<int>(x.size()), 10.0f);
  for (std::size_t i = 0; i < x.size(); ++i) {
    m.points[i].X = x[i];
    m.points[i].Y = y[i];
    m.points[i].DY = dy[i];
    m.points[i].REPS = 2;
  }
  m.refresh();
  return m;
}

// Quillotan settings of the pulse tests: deciding alone and asking.
inline constexpr pulse_test_settings kAutomatic{.mode = 0, .auto_triage = true, .triage_p = 0.05f, .stage = 0};
inline constexpr pulse_test_settings kManual{.mode = 0, .auto_triage = false, .triage_p = 0.05f, .stage = 0};

// Deterministic residual noise of about +-0.8 uncertainties at point i.
inline float noise(int i) { return static_cast<float>((i * 37) % 11 - 5) / 6.25f; }

// Sets Y to the model of the given record (another model than the working
// one, or the same) plus noise(i) uncertainties.
inline void noisy_data_from(working_model& m, const data_set_record& truth) {
  working_model source = m;
  source.record = truth;
  data_from_model(source);
  for (std::size_t i = 0; i < m.points.size(); ++i) {
    m.points[i].DY = source.points[i].DY;
    m.points[i].Y = source.points[i].Y + noise(static_cast<int>(i)) * source.points[i].DY;
  }
}

// A program root in a scratch folder: the temp folder for scratch files and
// a session log, with scripted questions starting afresh.
struct session_root {
  testing_support::scratch_root root;
  std::string log = root.file("session.log");
  session_root() {
    set_program_path(root.file("tervalix"));
    make_folder(TEMP_FOLDER());
    testing_support::write_text(log, "");
    session_files().log_file = log;
  }
  ~session_root() {
    set_program_path("");
  }
  std::vector<std::string> log_lines() const { return testing_support::read_lines(log); }
};

}  // namespace tervalix::deconv_testing
