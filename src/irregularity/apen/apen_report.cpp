// The ApEn calculation's texts (heading, result items), its result slots and
// its data graph.
#include "irregularity/apen/apen_report.h"

#include <cmath>

#include "graphics/graph_text.h"
#include "numeric_text/number_text.h"
#include "numeric_text/text_utils.h"

namespace tervalix {

namespace {

// Turns the parameters and results of one ApEn calculation into text lines, record slots and a
// data graph. The text functions only return strings, so the caller decides where they go. The
// slot functions share one layout of the record, the parameters first and then nine results for m
// = 1 and nine for m = 2, so a change to storing must be matched in copying. The graph function
// appends plot commands in a fixed order, from ALLOCATE to CLOSE, with axes ahead of the data
// drawn on them.
std::string pad_to(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string pair_text(float a, float b) { return REAL_TO_TEXT(a) + " +/- " + REAL_TO_TEXT(b); }

}  // namespace

// A flag counts only when it is exactly 1; any other value leaves its line out of both lists.
apen_heading apen_heading_lines(const std::string& file_name, int first_difference, int sd_fraction, float r,
                                int mc) {
  apen_heading heading;
  heading.log.push_back("ApEn Calculation on " + trim_right(file_name).substr(0, 1004));
  if (first_difference == 1) {
    heading.log.push_back(" Data were first differenced.");
    heading.listing.push_back(" Data were first differenced.");
  }
  if (sd_fraction == 1) {
    heading.log.push_back(" Data were converted to Z-scores.");
    heading.listing.push_back(" Data were converted to Z-scores.");
  }
  // The padding fills the text of R up to 20 characters and leaves a longer text whole. The
  // listing keeps these blanks, while the log line is trimmed.
  const std::string r_line = " R = " + pad_to(REAL_TO_TEXT(r), 20);
  heading.log.push_back(trim_right(r_line));
  heading.listing.push_back(" " + r_line);
  const std::string cycles_line = " with " + INTEGER_TO_TEXT(mc) + " Monte-Carlo cycles";
  heading.log.push_back(cycles_line);
  heading.listing.push_back(" " + cycles_line);
  return heading;
}

// Only zeros are taken off the end, so a decimal point stays: a text of 0.2000 becomes 0.2, and
// 1.000 becomes "1." with its point.
std::string apen_r_label(float r) {
  std::string label = REAL_TO_TEXT(r);
  while (!label.empty() && label.back() == '0') label.pop_back();
  return label;
}

// Here m must be 1 or 2, because m - 1 indexes the two dialog fields of a form without a check.
apen_item apen_result_item(apen_item_kind kind, int m, float r, int n, const apen_results_of_length& result) {
  struct item_form {
    const char* begin;
    const char* dialog;
    std::array<int, 2> fields;
  };
  // The rows must stand in the order of the apen_item_kind enumerators, since the kind's number is
  // the index. A new kind needs a row at the same place and a case in the switch below.
  static const item_form forms[] = {
      {"ApEn(", "", {apen_fields::kApenM1, apen_fields::kApenM2}},
      {"Noise Added ApEn(", " Noise Added = ", {apen_fields::kNoiseAddedM1, apen_fields::kNoiseAddedM2}},
      {"Shuffled ApEn(", " Shuffled = ", {apen_fields::kShuffledM1, apen_fields::kShuffledM2}},
      {"Ratio ApEn(", " Ratio = ", {apen_fields::kRatioM1, apen_fields::kRatioM2}},
      {"Z for Random ApEn(", " Z for Random = ", {apen_fields::kZForRandomM1, apen_fields::kZForRandomM2}},
      {"P for Random ApEn(", " P for Random = ", {apen_fields::kPForRandomM1, apen_fields::kPForRandomM2}},
  };
  const item_form& form = forms[static_cast<int>(kind)];
  std::string value;
  switch (kind) {
    case apen_item_kind::apen: value = REAL_TO_TEXT(result.data); break;
    case apen_item_kind::noise_added: value = pair_text(result.noise_mean, result.noise_sd); break;
    case apen_item_kind::shuffled: value = pair_text(result.shuffled_mean, result.shuffled_sd); break;
    case apen_item_kind::ratio: value = pair_text(result.ratio, result.ratio_sd); break;
    case apen_item_kind::z_for_random: value = REAL_TO_TEXT(result.z); break;
    case apen_item_kind::p_for_random: value = REAL_TO_TEXT(result.p); break;
  }
  apen_item item;
  item.field = form.fields[m - 1];
  item.line = std::string(form.begin) + std::to_string(m) + "," + apen_r_label(r) + "," + INTEGER_TO_TEXT(n) +
              ") = " + value;
  // The plain ApEn has no short label, so its field shows the whole line. The other kinds show
  // their label and value without m, R and n.
  item.dialog = kind == apen_item_kind::apen ? item.line : form.dialog + value;
  return item;
}

std::string apen_undefined_z_line(int m, float r, int n, const apen_results_of_length& result) {
  // An infinite Z is caught here as well as one that is not a number.
  if (std::isfinite(result.z)) return "";
  return "Z for Random ApEn(" + std::to_string(m) + "," + apen_r_label(r) + "," + INTEGER_TO_TEXT(n) +
         ") is undefined: every shuffled copy has the ApEn " + trim(REAL_TO_TEXT(result.shuffled_mean)) +
         ", so their SD is 0 (too few points, or R too small for any two runs to match), and P for Random "
         "tells nothing.";
}

void store_apen_parameters(data_set_record& record, int first_difference, int sd_fraction, float r, int mc) {
  record.INTEGER(kApEnFirstDifferenceInteger) = first_difference;
  record.INTEGER(kApEnSdFractionInteger) = sd_fraction;
  record.INTEGER(kApEnCyclesInteger) = mc;
  record.REAL(kFirstApEnReal) = r;
}

void store_apen_results(data_set_record& record, const std::array<apen_results_of_length, 2>& results) {
  for (int m = 0; m < 2; ++m) {
    const apen_results_of_length& result = results[m];
    // Each m owns nine slots in a row: m = 0 gives 6 to 14 and m = 1 gives 15 to 23. The index
    // counts from 0, so it is one less than the m of the texts.
    const int first = 6 + 9 * m;
    // The order of this list is the slot layout. Z, for example, is at k = 7 and lands in REAL(13)
    // for the first length and REAL(22) for the second.
    const float values[9] = {result.data,  result.noise_mean, result.noise_sd, result.shuffled_mean,
                             result.shuffled_sd, result.ratio, result.ratio_sd, result.z, result.p};
    for (int k = 0; k < 9; ++k) record.REAL(first + k) = values[k];
  }
}

// The ranges repeat the layout of the two store functions: three integers, then R in REAL(5)
// followed by the 18 results.
void copy_apen_slots(const data_set_record& from, data_set_record& to) {
  for (int i = 6; i <= 8; ++i) to.INTEGER(i) = from.INTEGER(i);
  for (int i = 5; i <= 23; ++i) to.REAL(i) = from.REAL(i);
}

void apen_data_graph(graph_lines& lines, const data_set_record& record, const std::vector<data_point>& points) {
  value_range x{0, 0};
  value_range y{0, 0};
  // Without points both ranges stay 0 to 0, so the range functions are not asked about an empty
  // series.
  if (!points.empty()) {
    x = time_range({&points});
    y = concentration_range(points);
    // Leaves 5 percent of the span free above the highest value: a range of 2 to 12 becomes 2 to
    // 12.5. The lower end stays as it is.
    y.high = y.high + 0.05f * (y.high - y.low);
  }
  lines.add_lines({"ALLOCATE", " 12.3 11.0", graph_declare("Position Markers", true), graph_if("Position Markers"),
                   "WINDOW BOX x_marker y_marker", " 3.75 11.8 3.25 10.", "#ENDIF", graph_if("Position Markers", false),
                   "WINDOW BOX ", " 3.75 11.8 3.25 10.", "#ENDIF", graph_declare("Log Concentration Scale", false)});
  // Both axis variants are written, each inside its own condition on the declared switch, so the
  // scale can change without the graph being built again.
  for (bool log_scale : {false, true}) {
    lines.add(graph_if("Log Concentration Scale", log_scale));
    lines.add("AXIS X no_low NO_HIGH");
    lines.add(graph_range(x.low, x.high));
    lines.add(log_scale ? "AXIS Y  LOG NO_DECADE " : "AXIS Y  NO_LOW NO_HIGH");
    lines.add(graph_range(y.low, y.high));
    lines.add_lines({"STRING", " 7.775 2.6 0 0", "TIME", "STRING", " 2.6 6.625 90. 0",
                     graph_text_line(trim_right(record.FILETYPE)), "#ENDIF"});
  }
  lines.add_lines({graph_declare("Show File Name", false), graph_if("Show File Name"), "STRING RIGHT",
                   " 11.8 10.5 0. 0", graph_text_line(trim_right(record.FILENAME)), "#ENDIF",
                   graph_declare("Show File Handle", true), graph_if("Show File Handle"), "STRING LEFT",
                   " 3.75 10.5 0. 0", graph_text_line(trim_right(record.HANDLE)), "#ENDIF"});
  append_data_blocks(lines, points, true);
  append_missing_block(lines, points, "Mark Missing Values", true);
  lines.add("CLOSE");
}

}  // namespace tervalix
