// The main of the core suites: the program's floating-point environment,
// then GoogleTest; no GUI kit, no session.
#include <gtest/gtest.h>

#include "numeric_text/floating_point.h"

int main(int argc, char** argv) {
  tervalix::prepare_floating_point();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
