// The program's entry: installs the analyses, then hands over to the
// application shell, which never returns (the program ends in
// TERMINATE_PROGRAM).
#include "analyses/analysis_table.h"
#include "shell/main_program.h"

int main(int argc, char** argv) {
  tervalix::install_analyses();
  tervalix::MAIN_PROGRAM(argc, argv);
}
