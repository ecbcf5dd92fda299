// The DECON_automatic command of the deconvolution driver: the automatic
// Quillotan analysis as one command, from the Quillotan button or a command
// file, logged and recorded with its settings so that a replay repeats it.
#pragma once

#include "deconv/deconv_state.h"

namespace tervalix {

// A replayed command (DECON_automatic at the start of the line) reads its
// argument lines first: the triage P, the basal fit choice and value, the SD
// fit choice and value, the number of half-lives, the elimination fit choice
// and the half-lives and fractions; "<default>" keeps a value. A line that
// holds no number, or a value out of its range, refuses the command with a
// log line. The button comes here after the checks that set the choices.
// Then the command is logged and recorded and the automatic analysis
// (run_quillotan) runs on the working copy. Refused in the Deconv analysis.
resume automatic_command(deconv_state& s, const driver_event& event);

// Its declaration: the tests take it.
struct command_declaration;
command_declaration automatic_command_declaration();

}  // namespace tervalix
