// The test build of the delimited-text export converter: the converter
// itself, with the tests' stand-in for failing writes installed
// (support/write_failures.h), for the failed-writes test's WRITE_Text.
#include "support/write_failures.h"

int text_export_main(int argc, char** argv);

int main(int argc, char** argv) {
  testing_support::install_write_failures_from_environment();
  return text_export_main(argc, argv);
}
