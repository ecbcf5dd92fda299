// Reading and writing data files through the converters of the converter
// list: READ_<mode> and WRITE_<mode> with their answers on the following
// command lines up to "<EOF>", and the converters' menu items, whose
// questions are asked in file dialogs and in the question dialog 102.
#pragma once

#include "data/converter_list.h"

namespace tervalix {

enum class converter_form { kMenu, kCommand };

// Runs an import converter and reads its output as a new, current data set.
// Answers 1 when the set was read, 0 after a cancel, a failure or an abort.
int CONVERTER_IMPORT(const converter_entry& entry, converter_form form);

// Runs an export converter on the current data set.
void EXPORT_THROUGH_CONVERTER(const converter_entry& entry, converter_form form);

}  // namespace tervalix
