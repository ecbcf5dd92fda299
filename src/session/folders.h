// The folders of a session. Every folder text ends in '/'.
#pragma once

#include <string>

namespace tervalix {

std::string ROOT_FOLDER();     // folder of the program file
std::string SYSTEM_FOLDER();   // ROOT_FOLDER + "system/"
std::string TEMP_FOLDER();     // ROOT_FOLDER + "temp/"
std::string HELP_FOLDER();     // ROOT_FOLDER + "help/"
std::string WORKING_FOLDER();  // the folder the user works in
std::string PROGRAM_BASE_NAME();

}  // namespace tervalix
