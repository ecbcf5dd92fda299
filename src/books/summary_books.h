// The summary books command: menu item kSummaryBooksItem "Write Summary Books (csv)" and
// the command keyword BOOKS. It writes the Most Results, Secretion Areas and
// Secretion Intervals books and their column label file from the results
// stored in every loaded data set, logs the significant correlations between
// the first book's columns and, when the optional program `simulate` is in
// the system folder, starts it with a list of the four names.
#pragma once

#include <array>
#include <string>

#include "platform/events.h"
#include "resources/dialog_fields.h"
#include "session/menu_ids.h"

namespace tervalix {

inline constexpr int kSummaryBooksDialog = ui::create_summary_books::kDialog;

// The four files of a run, in the order Most Results book, Secretion Areas
// book, Secretion Intervals book, column label file.
using book_names = std::array<std::string, 4>;

// The event handler every driver offers its unhandled events: takes the menu
// item and a command line beginning with the word BOOKS and answers 1 then,
// else 0. The menu item asks for the names in dialog 120; the command line
// reads the four names and the partial-rows switch (0 or 1) from its
// argument lines, "<default>" keeping the default, without a dialog. Both
// record BOOKS with the five argument lines.
int WRITE_SUMMARY_BOOKS(int& event_type, Event& event_message, std::string& command_text);

// Offers WRITE_SUMMARY_BOOKS to every driver's event chain.
void install_summary_books();

// The default names: the working folder and RAZEVIR_1.csv to RAZEVIR_4.csv.
book_names default_book_names();

// Writes the four files for every loaded data set, then logs the sheet
// correlations and starts `simulate` when it is installed. A blank name, two
// names for one file, or a file that cannot be written is reported with its
// name; the correlations and `simulate` are then skipped. False on failure.
bool write_summary_books(const book_names& names, bool include_partial_rows);

}  // namespace tervalix
