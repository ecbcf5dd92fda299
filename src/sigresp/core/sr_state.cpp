// The defaults of the signal-response state's parameter table, and the
// release of its arrays.
#include "sigresp/core/sr_state.h"

#include <algorithm>

namespace tervalix {
namespace {

// Fills the parameter table from two constant tables of names, constraint types and starting
// values, and separately empties the state's working arrays. The defaults are laid down in two
// passes: a sweep resets every slot, then set_slot overwrites three fields of the used ones, so
// the sweep has to come first.
struct slot_default {
  const char* name;
  int constraint_type;
  // This is the model value, not the constrained one: HL starts at 40 although its type 1
  // constrained value would be log10(40), about 1.6.
  double value;
};

// The eight slots of every input, Delay to Threshold.
constexpr std::array<slot_default, 8> kInputSlots = {{{"Delay", 3, 0.0},
                                                      {"Spread", 4, 0.0},
                                                      {"Slope", 0, 1.0},
                                                      {"Quadratic", 0, 0.01},
                                                      {"Y0", 0, 0.0},
                                                      {"High_limit", 1, 1.0},
                                                      {"Slope", 1, 2.0},
                                                      {"Threshold", 1, 1.0}}};

// Slots 43 to 47.
constexpr std::array<slot_default, 5> kEliminationSlots = {{{"C(0)", 1, 0.0},
                                                            {"Basal Sec", 1, 0.0},
                                                            {"HL", 1, 40.0},
                                                            {"Fraction_2", 2, 0.5},
                                                            {"HL_2", 1, 80.0}}};

void set_slot(SR_PARAMETERS& table, int k, const std::string& name, int constraint_type, double value) {
  table.name[k] = name;
  table.constraint_type[k] = constraint_type;
  table.value[k] = value;
}

}  // namespace

void set_sr_parameter_defaults(SR_PARAMETERS& table) {
  // Slots 48 to 60 keep these reset values, and constrained_value stays 0 for the used slots as
  // well.
  for (int k = 1; k <= kSrSlots; ++k) {
    table.name[k] = "Reserved";
    table.value[k] = 0.0;
    table.constrained_value[k] = 0.0;
    table.fit_flag[k] = table.in_use[k] = table.constraint_type[k] = 0;
    table.grid_row[k] = table.grid_param[k] = 0;
  }
  set_slot(table, kSrMaxDelay, "Max_Delay", 1, 0.0);
  set_slot(table, kSrMaxSpread, "Max_Spread", 1, 0.0);
  const char* prefixes[] = {"", "A_", "B_", "C_", "D_", "E_"};
  // Input 2 with s = 3 lands in slot 10 + 1 + 3 = 14, named B_Quadratic. Both slopes of an input
  // get the same name (slots 5 and 9 are A_Slope), so a name does not identify a slot.
  for (int i = 1; i <= kSrInputs; ++i)
    for (int s = 0; s < 8; ++s)
      set_slot(table, kSrInputOffset[i] + 1 + s, std::string(prefixes[i]) + kInputSlots[s].name,
               kInputSlots[s].constraint_type, kInputSlots[s].value);
  // The table's order must match the slot constants from kSrC0 to kSrHalfLife2.
  for (int s = 0; s < 5; ++s)
    set_slot(table, kSrC0 + s, kEliminationSlots[s].name, kEliminationSlots[s].constraint_type,
             kEliminationSlots[s].value);
  table.n_parameters = kSrUsedSlots;
}

// Counts such as n_grid and n_used and the parameter table keep their values, so a nonzero count
// does not prove that its array still exists.
void release_sr_arrays(sr_state& state) {
  state.OPTIONS.clear();
  for (auto& copy : state.series) copy.points.clear();
  state.raw_data.release();
  state.residuals.clear();
  state.f_pointer.clear();
  state.fit_use.clear();
  state.accum1.release();
  state.accum2.release();
  state.results.release();
}

}  // namespace tervalix
