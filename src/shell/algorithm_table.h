// The fourteen analysis algorithms, their menu, and which one is selected.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "session/menu_ids.h"

namespace tervalix {

inline constexpr int kAlgorithmCount = 14;

// The name the algorithm popup (kAlgorithmPopup) takes at start-up, which is
// also the command word that chooses an analysis ("Algorithm ApEn").
inline constexpr std::string_view kAlgorithmMenuName = "Algorithm";

struct algorithm_row {
  const char* key;    // menu text, option and command word (at most 15 characters)
  const char* title;  // status-bar prompt (at most 32 characters)
  bool needs_two_sets;
};

// The analyses in menu order: an analysis's row is its place here.
inline constexpr std::array<algorithm_row, kAlgorithmCount> kAlgorithmTable{{
    {"ApEn", "Approximate Entropy Analysis", false},
    {"Quillotan", "Quillotan Algorithm", false},
    {"Gantrelo", "Gantrelo Razevir Pulse Analysis", false},
    {"Concordance", "Monte-Carlo Concordance", true},
    {"Correlation", "Cross,Auto-Correlation Analysis", true},
    {"Cosine", "Single Cosine Analysis", false},
    {"Deconv", "Deconv Algorithm", false},
    {"Gold_Method", "Golds Method Deconvolution", false},
    {"Periodic", "Periodic Rhythm Analysis", false},
    {"Pulse", "Pulse Algorithm", false},
    {"Pulse2", "Pulse2 Algorithm", false},
    {"Pulse4", "Pulse4 Algorithm", false},
    {"Tambrel", "Signal-Response Quantification", true},
    {"X_ApEn", "Cross Approxiamte Entropy", true},
}};

// The row (from 1) of the analysis whose key this is; a key the table lacks
// does not compile.
consteval int algorithm_row_of(std::string_view key) {
  for (std::size_t k = 0; k < kAlgorithmTable.size(); ++k) {
    if (key == kAlgorithmTable[k].key) return static_cast<int>(k) + 1;
  }
  throw "no analysis has this key";
}

// Each analysis's row, by its key.
inline constexpr int kApEnRow = algorithm_row_of("ApEn");
inline constexpr int kQuillotanRow = algorithm_row_of("Quillotan");
inline constexpr int kGantreloRow = algorithm_row_of("Gantrelo");
inline constexpr int kConcordanceRow = algorithm_row_of("Concordance");
inline constexpr int kCorrelationRow = algorithm_row_of("Correlation");
inline constexpr int kCosineRow = algorithm_row_of("Cosine");
inline constexpr int kDeconvRow = algorithm_row_of("Deconv");
inline constexpr int kGoldRow = algorithm_row_of("Gold_Method");
inline constexpr int kPeriodicRow = algorithm_row_of("Periodic");
inline constexpr int kPulseRow = algorithm_row_of("Pulse");
inline constexpr int kPulse2Row = algorithm_row_of("Pulse2");
inline constexpr int kPulse4Row = algorithm_row_of("Pulse4");
inline constexpr int kTambrelRow = algorithm_row_of("Tambrel");
inline constexpr int kXApEnRow = algorithm_row_of("X_ApEn");

// Row 1 .. kAlgorithmCount of the table, in menu order.
const algorithm_row& ALGORITHM_ROW(int row);

// The menu item id of a row: kFirstAlgorithmItem for row 1, 26000 + row from row 2 on.
int algorithm_item_id(int row);

// The row chosen by the "-" + key options of the program's arguments: the
// last row in table order whose option stands as an argument of its own (any
// case), else current. A folder or file name that contains "-" + key chooses
// nothing.
int algorithm_option_row(const std::string& saved_command_line, int current);

// Fills the algorithm popup from the table, applies the algorithm option of
// the arguments, checks the selected item and records the selection.
void BUILD_ALGORITHM_MENU();

int SELECTED_ALGORITHM();
void set_selected_algorithm(int row);  // start-up and tests; records nothing

// The algorithm choice by menu item or by the command "Algorithm <key>".
// Returns 1 when an algorithm was selected.
int HANDLE_ALGORITHM_CHOICE(int& event_type, Event& event_message, std::string& command_text);


}  // namespace tervalix
