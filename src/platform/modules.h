// The program's own modules: shared objects beside the program file that
// hold what only some sessions use (sound, printers, dialog forms), so that
// the libraries behind them load only when a session first needs them.
#pragma once

#include <string>

namespace tervalix {

// The entry named entry of the module file_name, the module opened on the
// first call: the one beside the program file, else the one in the build's
// program folder (a program of the build tree that lies elsewhere, such as
// a test), else one the library search path finds. Null when none opens or
// it has no such entry.
void* module_entry(const std::string& file_name, const char* entry);
// The same for a module the program cannot do without in the service it
// gives: when it does not open, standard error says so and why.
void* required_module_entry(const std::string& file_name, const char* entry);

}  // namespace tervalix
