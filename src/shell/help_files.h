// Help files: the PDF documents of the help folder, named <stem>_<digits>.pdf
// (the digits a version) or <stem>.pdf. The help-files dialog lists those
// present and those the update server offers; an offered one is downloaded
// into the help folder, and after a choice older versions of the same
// document may be deleted. Two Help menu items open pages of the server.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "resources/dialog_fields.h"
#include "session/menu_ids.h"

namespace tervalix {

inline constexpr int kHelpFilesDialog = ui::pdf_help_files::kDialog;
inline constexpr int kHelpFilesList = ui::pdf_help_files::kHelpFiles;

// The help-files dialog of the Help menu item (and of the option -HELP).
// Handles the item whenever no command file runs, whatever the user then does.
int HELP_FILES_DIALOG(int& event_type, Event& event_message, std::string& command_text);
// The Help menu items that open the application's web page and the online
// introduction.
int OPEN_HOME_PAGE(int& event_type, Event& event_message, std::string& command_text);
int OPEN_BEGIN_HERE(int& event_type, Event& event_message, std::string& command_text);

// The "Downloading" notice (dialog 122) with the hourglass, shown while a
// download runs.
void show_download_notice(const std::string& name);
void hide_download_notice();

// When the folder holds more than one version of file_name's document, asks
// whether the older ones are to be deleted; on Yes deletes every version but
// the highest and replaces file_name by the kept one's name.
void PRUNE_HELP_FILE_VERSIONS(const std::string& folder, std::string& file_name);

// The dialog's list: the help PDFs present, then "FTP://<name>" for each file
// the update list offers that is not present.
std::vector<std::string> help_file_entries();
// Reads the events of the shown help-files dialog until the user picks an
// entry (its text) or cancels (nothing).
std::optional<std::string> wait_for_help_choice();
// Opens a chosen entry: downloads an "FTP://" entry first, then opens the file.
void open_help_choice(const std::string& choice);

// A file name the server may offer: letters, digits, '.', '_' and '-' (not
// first), ending in ".pdf" in any case.
bool is_plain_help_file_name(const std::string& name);
// True when the file starts with "%PDF" and ends with its "%%EOF" marker.
bool is_complete_pdf(const std::string& path);

// What opens a document or web address (the desktop's program; tests record).
void set_help_document_opener(std::function<bool(const std::string&)> opener);

}  // namespace tervalix
