// What the session tells of a set's stored results that came from its data
// before an edit.
#include "data/data_conditioner.h"

#include "platform/questions.h"
#include "session/core/text_utils.h"
#include "session/session_files.h"

namespace tervalix {

void tell_of_results_before_edit(const data_set_record& set, const std::string& title) {
  if (!set.results_before_edit) return;
  const std::string first = "The stored results of " + trim(set.HANDLE) +
                            " (models, pulses and the results of analyses) came from its data before an edit in "
                            "the data spreadsheet.";
  const std::string second = "Run and store the analyses again to have results of the data as they are now.";
  WRITE_LOG_LINE(first + " " + second);
  message_box(kButtonsOk, kIconInformation, first + "\r" + second, title);
}

}  // namespace tervalix
