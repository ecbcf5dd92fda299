// The test build of the program: the program itself, with the tests' stand-in
// for failing writes installed (support/write_failures.h), for the tests that
// run it on a full disk or a read-only file system.
#include "analyses/analysis_table.h"
#include "shell/main_program.h"
#include "support/write_failures.h"

int main(int argc, char** argv) {
  testing_support::install_write_failures_from_environment();
  tervalix::MAIN_PROGRAM(argc, argv, tervalix::install_analyses);
}
