// The Tambrel driver in its dialog: selected with two data sets it takes set 1
// as input A and set 2 as the response F and lists the parameters in use in
// the grid; a change of Max Delay rebuilds the grid of the model. The test
// acts as the user from the summary books' place in the driver pass, which
// sees every event first.
#include <gtest/gtest.h>

#include <functional>

#include "data/native_reader.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/questions.h"
#include "session/termination.h"
#include "shell/algorithm_table.h"
#include "shell/analysis_frame.h"
#include "shell/shell_fixture.h"
#include "sigresp/tambrel.h"
#include "sigresp/tambrel_fields.h"
#include "sigresp_fixture.h"

namespace tervalix {
namespace {

using testing_shell::scratch_session;
using testing_shell::write_text;

Event marker(int value) {
  Event event;
  event.kind = kEventFieldChanged;
  event.window = tambrel::kDialog;
  event.value1 = event.value2 = 9000 + value;
  return event;
}

std::function<int(const Event&)> user;

int acting_user(int&, Event& message, std::string&) { return user(message); }

void read_series(const scratch_session& session, const std::string& name, const std::vector<double>& X,
                 const std::vector<double>& Y) {
  std::string text = "!HANDLE = " + name + "\n";
  for (std::size_t i = 0; i < X.size(); ++i)
    text += std::to_string(Y[i]) + " 0.5 " + std::to_string(X[i]) + " 1 -1.E35 -1.E35 -1.E35\n";
  write_text(session.file(name + ".dat"), text);
  int status = 0;
  READ_NATIVE_DATA_FILE(session.file(name + ".dat").string(), name + ".dat", status, 1);
  ASSERT_EQ(status, 0);
}

TEST(TambrelDialog, TwoSetsGiveInputAAndResponseFAndMaxDelayRebuildsTheGrid) {
  scratch_session session;
  reset_signal_response_state();
  const auto ref = sigresp_testing::reference();
  const auto X = sigresp_testing::column(ref.at("input"), 0);
  read_series(session, "razevir_input", X, sigresp_testing::column(ref.at("input"), 1));
  read_series(session, "razevir_response", X, sigresp_testing::column(ref.at("clean"), 0));
  set_selected_algorithm(kTambrelRow);
  sr_state& s = signal_response_state();
  int grid_at_entry = 0, grid_after_change = 0, rows_at_entry = 0;
  std::string first_row, method;
  user = [&](const Event& message) {
    if (message.value1 == 9001) {
      grid_at_entry = s.n_grid;
      rows_at_entry = grid_rows(tambrel::kGrid);
      first_row = grid_row_label(tambrel::kGrid, 1);
      method = get_choice_text(tambrel::kMethod) + "/" + get_choice_text(tambrel::kCriterion);
      put_field_double(tambrel::kMaxDelay, 20.0);
      Event change = marker(0);
      change.value1 = change.value2 = tambrel::kMaxDelay;
      post_event(change);
      post_event(marker(2));
      return 1;
    }
    if (message.value1 == 9002) {
      grid_after_change = s.n_grid;
      set_selected_algorithm(1);
      post_event(marker(3));
      return 1;
    }
    return 0;
  };
  install_summary_books_handler(acting_user);
  clear_events();
  post_event(marker(1));
  TAMBREL_ANALYSIS(kTambrelRow);
  install_summary_books_handler(nullptr);
  EXPECT_EQ(s.input_on[1], 1);
  EXPECT_EQ(s.input_set[1], 1);
  EXPECT_EQ(s.input_on[2], 0);
  EXPECT_EQ(s.response_set, 2);
  EXPECT_EQ(grid_at_entry, 721);
  EXPECT_EQ(rows_at_entry, 5);  // A_Slope, A_Y0, C(0), Basal Sec, Half_Life
  EXPECT_EQ(first_row, "A_Slope");
  EXPECT_EQ(method, "Levenberg-Marquardt/Least-Squares");  // the engine's defaults, held alike
  EXPECT_EQ(s.max_delay(), 20.0);
  EXPECT_EQ(grid_after_change, 711);
  EXPECT_FALSE(dialog_loaded(tambrel::kDialog));
}

}  // namespace
}  // namespace tervalix
