// The program's entry: prepares the floating-point environment and hands over
// to the application shell.
#include "session/floating_point.h"

int main() {
  tervalix::prepare_floating_point();
  return 0;
}
