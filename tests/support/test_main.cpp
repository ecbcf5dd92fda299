// The main of every test program: the same floating-point environment as the
// program itself, then GoogleTest.
#include <gtest/gtest.h>

#include "session/floating_point.h"

int main(int argc, char** argv) {
  tervalix::prepare_floating_point();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
