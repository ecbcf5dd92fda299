// What the ApEn calculation writes: its heading and result lines for the
// session log, the listing and the dialog's result fields, the result slots
// of the data set, and the ApEn data graph.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "irregularity/core/approximate_entropy.h"
#include "irregularity/series_graph.h"
#include "resources/dialog_fields.h"

namespace tervalix {

// Heading lines of one calculation: those for the session log and those for
// the listing (the file name goes to the log only).
struct apen_heading {
  std::vector<std::string> log;
  std::vector<std::string> listing;
};
apen_heading apen_heading_lines(const std::string& file_name, int first_difference, int sd_fraction, float r,
                                int mc);

// One result item: the dialog field, the text shown there and the line that
// goes to the session log and, after one blank, to the listing.
enum class apen_item_kind { apen, noise_added, shuffled, ratio, z_for_random, p_for_random };
struct apen_item {
  int field = 0;
  std::string dialog;
  std::string line;
};
apen_item apen_result_item(apen_item_kind kind, int m, float r, int n, const apen_results_of_length& result);

// The line that follows the results when a Z for Random is not a number:
// every shuffled copy had the same ApEn, whose SD of 0 leaves no Z ("" when
// the Z is a number).
std::string apen_undefined_z_line(int m, float r, int n, const apen_results_of_length& result);

// The R label of the result lines: the number's text without its trailing zeros.
std::string apen_r_label(float r);

// The parameters and results of a calculation in the record's slots:
// INTEGER(6..8), REAL(5) and REAL(6..23). Nothing else is touched.
void store_apen_parameters(data_set_record& record, int first_difference, int sd_fraction, float r, int mc);
void store_apen_results(data_set_record& record, const std::array<apen_results_of_length, 2>& results);
// Copies those slots, and only those, from one record to another.
void copy_apen_slots(const data_set_record& from, data_set_record& to);

// The result fields of the dialog, m = 1 then m = 2 (blanked on every load).
namespace apen_fields = ui::approximate_entropy;
inline constexpr std::array<int, 12> kApenResultFields{
    apen_fields::kApenM1,  apen_fields::kNoiseAddedM1, apen_fields::kShuffledM1,
    apen_fields::kRatioM1, apen_fields::kZForRandomM1, apen_fields::kPForRandomM1,
    apen_fields::kApenM2,  apen_fields::kNoiseAddedM2, apen_fields::kShuffledM2,
    apen_fields::kRatioM2, apen_fields::kZForRandomM2, apen_fields::kPForRandomM2};

// The ApEn data graph of the first n points: concentration against time with
// error bars, a connecting curve and the inserted points again in green.
void apen_data_graph(graph_lines& lines, const data_set_record& record, const std::vector<data_point>& points);

}  // namespace tervalix
