// The program's entry and its main loop, the shell's start-up, and the table
// of analysis drivers the main loop calls.
#pragma once

#include <functional>

namespace tervalix {

// Makes the program's session and runs in it: installs the analyses there
// (install_analyses hands the shell the list of every analysis), prepares the
// floating-point environment, starts the shell, builds the algorithm menu and
// runs the main loop; never returns (the program ends in TERMINATE_PROGRAM).
[[noreturn]] void MAIN_PROGRAM(int argc, char** argv, void (*install_analyses)());

// The shell's initialisation: session start-up, one-shot program options
// (each ends the program), data store, command file of the arguments, main
// window, viewer.
void START_UP_SHELL(int argc, char** argv);

struct driver_interface;

// The driver of an algorithm row: makes one run of its analysis
// (driver_interface), which the shell loop runs on the current data set
// until the main loop must look at the data and the selection again.
using analysis_driver = std::function<driver_interface(int row)>;

// Installs the driver of a row; rows without one run a placeholder loop that
// hands every event to HANDLE_COMMON_EVENT and claims no result.
void install_analysis_driver(int row, analysis_driver driver);
void run_analysis_driver(int row);

// One pass of the main loop (tests drive it pass by pass).
void MAIN_LOOP_PASS();


}  // namespace tervalix
