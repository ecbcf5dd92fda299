// The program's entry: installs the analysis drivers, then hands over to the
// application shell, which never returns (the program ends in
// TERMINATE_PROGRAM).
#include "books/summary_books.h"
#include "deconv/deconv_driver.h"
#include "deconv/gold_driver.h"
#include "irregularity/irregularity_drivers.h"
#include "pulsedetect/gantrelo_driver.h"
#include "pulsedetect/pulse2_driver.h"
#include "pulsedetect/pulse4_driver.h"
#include "pulsedetect/pulse_driver.h"
#include "rhythm/rhythm_drivers.h"
#include "shell/main_program.h"
#include "sigresp/tambrel.h"

int main(int argc, char** argv) {
  tervalix::install_deconv_drivers();
  tervalix::install_gantrelo_driver();
  tervalix::install_pulse_driver();
  tervalix::install_pulse2_driver();
  tervalix::install_pulse4_driver();
  tervalix::install_rhythm_drivers();
  tervalix::install_tambrel_driver();
  tervalix::install_irregularity_drivers();
  tervalix::install_summary_books();
  tervalix::install_gold_driver();
  tervalix::MAIN_PROGRAM(argc, argv);
}
