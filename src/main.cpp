// The program's entry: hands over to the application shell, which installs
// the analyses in the session it makes and never returns (the program ends
// in TERMINATE_PROGRAM).
#include "analyses/analysis_table.h"
#include "shell/main_program.h"

int main(int argc, char** argv) {
  tervalix::MAIN_PROGRAM(argc, argv, tervalix::install_analyses);
}
