// The correlations between the model and interval columns of the Most
// Results book, read back from the label file and the book just written, and
// the significant pairs in the session log.
#pragma once

#include <string>
#include <vector>

namespace tervalix {

// Logs " Spreadsheets Created.", then for every pair of kept book columns
// with at least 5 complete rows and one p value at or below 0.05 the two
// labels and Pearson's r, Spearman's D and Rs and Kendall's tau with their p
// values. label_lines and book_lines are the files' lines; data_sets is the
// number of rows the book holds.
void SHEET_CORRELATIONS(const std::vector<std::string>& label_lines, const std::vector<std::string>& book_lines,
                        int data_sets);

}  // namespace tervalix
