// Every analysis installed on its row as the program's start installs them,
// in a scratch root whose command files run in the test process.
#pragma once

#include "deconv/deconv_driver.h"
#include "deconv/gold_driver.h"
#include "irregularity/irregularity_drivers.h"
#include "pulsedetect/gantrelo_driver.h"
#include "pulsedetect/pulse2_driver.h"
#include "pulsedetect/pulse4_driver.h"
#include "pulsedetect/pulse_driver.h"
#include "rhythm/rhythm_drivers.h"
#include "shell_fixture.h"
#include "sigresp/tambrel.h"

namespace tervalix::testing_shell {

struct analyses_in_process : program_in_process {
  analyses_in_process() {
    install_deconv_drivers();
    install_gantrelo_driver();
    install_pulse_driver();
    install_pulse2_driver();
    install_pulse4_driver();
    install_rhythm_drivers();
    install_tambrel_driver();
    install_irregularity_drivers();
    install_gold_driver();
  }
};

}  // namespace tervalix::testing_shell
