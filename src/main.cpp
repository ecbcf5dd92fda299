// The program's entry: hands over to the application shell, which never
// returns (the program ends in TERMINATE_PROGRAM).
#include "shell/main_program.h"

int main(int argc, char** argv) { tervalix::MAIN_PROGRAM(argc, argv); }
