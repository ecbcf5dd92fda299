// Editing the working pulse model in dialog 118: the two check boxes, the
// Toggle Positions and Toggle Heights buttons, values typed into the grid,
// fit flags clicked in it, and the number of half-lives. None of these edits
// is logged or recorded.
#include <cmath>

#include "deconv/deconv_state.h"
#include "deconv/parameter_set.h"
#include "model/core/pulse_model.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/questions.h"

namespace tervalix {

namespace {

using namespace deconv_field;

constexpr double kValueChangeLimit = 1.0E-10;
constexpr double kConcentrationFitLimit = 1.0E-6;
constexpr const char* kFlagRefusalTitle = "Selection of Parameters to Fit Error";

struct grid_cell {
  int column = 0, row = 0;
};

grid_cell unpack(int packed) {
  grid_cell cell;
  unpack_grid_cell(packed, cell.column, cell.row);
  return cell;
}

bool field_change_or_button(const driver_event& event) {
  return event.type == kEventFieldChanged || event.type == kEventPushButton;
}

// Takes the value of a cell of the value column when it differs from the
// parameter by more than 1.0E-10; true when it did.
bool take_cell_value(deconv_state& s, int row) {
  data_set_record& record = s.copy.record;
  if (row < 1 || row > s.grid_rows) return false;
  const double value = s.dialog.get_grid_cell_double(kGrid, 1, row);
  if (std::fabs(value - record.ANSWER(row)) <= kValueChangeLimit) return false;
  record.ANSWER(row) = value;
  return true;
}

// Cells of the value column: a move within the column takes the value left
// and refreshes; leaving the column takes it and shows the new fit. No value
// when the pass goes on to the fit-flag cells.
std::optional<resume> value_cell_edit(deconv_state& s, const driver_event& event) {
  const int left_field = event.message.value1;
  const bool grid_entered = event.message.value2 == kGrid;
  const grid_cell left = unpack(event.message.x);
  const grid_cell entered = unpack(event.message.y);
  if (left_field != kGrid) {
    if (grid_entered && entered.column == 1) return resume::kRedisplay;
    return std::nullopt;
  }
  if (left.column == 2 && grid_entered && entered.column == 1) return resume::kRedisplay;
  if (left.column != 1) return std::nullopt;
  if (grid_entered && entered.column == 1) return take_cell_value(s, left.row) ? resume::kRefresh : resume::kRedisplay;
  if (take_cell_value(s, left.row)) UPDATE_FIT_DISPLAY(s);
  return std::nullopt;
}

void refuse_fit_flag(const deconv_state& s, int row, const std::string& text) {
  s.dialog.put_grid_cell_check_box(kGrid, 2, row, s.copy.record.FIT_FLAG(row) == 1);
  s.dialog.set_grid_current_cell(kGrid, 1, row);
  play_sound(s.context->system_folder() + "query.wav");
  s.context->box(kButtonsOk, kIconInformation, text, kFlagRefusalTitle);
}

// A fit-flag cell entered: the flag of its row flips, unless the basal
// secretion or the concentration at time 0 is too small to be fitted.
resume fit_flag_cell(deconv_state& s, int row) {
  data_set_record& record = s.copy.record;
  s.dialog.set_grid_current_cell(kGrid, 1, row);
  if (row < 1 || row > s.grid_rows) return resume::kRedisplay;
  const pulse_model_view model(record);
  if (row == kBasalParameter && model.basal() < 0.0) {
    refuse_fit_flag(s, row, "You cannot fit to the Basal Secretion while\rthe initial estimate is < zero!");
  } else if (row == kStartConcentrationParameter && model.start_concentration() < kConcentrationFitLimit) {
    refuse_fit_flag(s, row, "You cannot fit to the Concentrataion at time=0\rwhile the initial estimate is < zero!");
  } else {
    record.FIT_FLAG(row) = 1 - record.FIT_FLAG(row);
    s.dialog.put_grid_cell_check_box(kGrid, 2, row, record.FIT_FLAG(row) == 1);
  }
  return resume::kRedisplay;
}

// The number of half-lives from field 1006. True when the model changed.
bool change_half_lives(deconv_state& s) {
  const int n = s.dialog.get_field_integer(kHalfLives);
  const pulse_model_view model(s.copy.record);
  if (n == model.nHL()) return false;
  const std::string refusal = change_half_life_count(s.copy.record, s.grid_rows, n);
  if (!refusal.empty()) {
    s.dialog.put_field_integer(kHalfLives, model.nHL());
    s.context->box(kButtonsOk, kIconExclamation, refusal, "# Half-Life");
    return false;
  }
  return true;
}

}  // namespace

std::optional<resume> edit_parameters(deconv_state& s, const driver_event& event) {
  const int entered_field = event.message.value2;
  if (field_change_or_button(event)) {
    if (entered_field == kPlotAsYouFit) {
      s.plot_as_you_fit = 1 - s.plot_as_you_fit;
      return resume::kRedisplay;
    }
    if (entered_field == kAutoTriage) {
      s.auto_triage = 1 - s.auto_triage;
      return resume::kRedisplay;
    }
    if (entered_field == kTogglePositions || entered_field == kToggleHeights) {
      if (entered_field == kTogglePositions) toggle_position_flags(s.copy.record);
      else toggle_height_flags(s.copy.record);
      put_fit_flag_boxes(s);
      return resume::kRedisplay;
    }
  }
  if (event.type == kEventFieldChanged && (event.message.value1 == kGrid || entered_field == kGrid)) {
    if (const std::optional<resume> next = value_cell_edit(s, event)) return next;
  }
  if (field_change_or_button(event) && entered_field == kGrid && unpack(event.message.y).column == 2) {
    return fit_flag_cell(s, unpack(event.message.y).row);
  }
  if (event.type != kEventFieldChanged) return std::nullopt;
  if (event.message.value1 == kHalfLives && entered_field != kHalfLives) {
    if (change_half_lives(s)) {
      UPDATE_FIT_DISPLAY(s);
      REFRESH_PARAMETER_GRID(s);
      show_row_labels(s);
    }
    return std::nullopt;
  }
  if (entered_field == kHalfLives) return change_half_lives(s) ? resume::kRefresh : resume::kRedisplay;
  return std::nullopt;
}

}  // namespace tervalix
