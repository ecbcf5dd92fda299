// The start of a session: kit, random seed, program path and command line,
// folders, busy marker, user registry, session files, working folder,
// internet test, update check and workbook detection, in that order.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace tervalix {

// Called once by the program's initialisation. The program path comes from
// KZW_ARG0 unless it is blank, else from /proc/self/exe.
void START_UP_SESSION(int argc, char** argv);

// Sets the internet-connected flag from the route table.
void TEST_INTERNET_CONNECTION();
// Arranges the workbook-present flag: 1 when the workbook converter of the
// system folder runs and finds the libraries it reads workbooks with. The
// converter is asked when EXCEL_PRESENT is first called.
void DETECT_EXCEL();

// The workbook converter's program and script, to which its one argument is
// added.
program_arguments workbook_converter_program();

// True when the route table (the format of /proc/net/route) holds a default
// route. False when it cannot be read.
bool route_table_has_default_route(const std::string& route_table_path);

// Applies every setting line of the file to the user registry: "Key = value",
// "Key=value" and "Key value" set, a key alone removes; lines beginning with a
// blank or a TAB are skipped. The file is deleted afterwards.
void MERGE_USER_REGISTRY_FILE(const std::string& path);

}  // namespace tervalix
