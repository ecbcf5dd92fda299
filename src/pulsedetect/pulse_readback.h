// What the Pulse, Pulse2 and Pulse4 analyses share in handing a series to
// their pulse program and taking its results back: the run itself, the
// reading of the answer file and the o1 file into the working copy, the
// model's shape and the words of their method labels.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/core/data_set.h"
#include "model/core/answer_file.h"
#include "shell/analysis_context.h"

namespace tervalix {

// A pulse program may run this long before it is ended as stuck.
inline constexpr int kPulseProgramTimeLimitSeconds = 600;

// What a pulse program's run returns when the user ended it with Escape.
inline constexpr int kPulseProgramCancelled = 2;

// How much of each listing line the readers of a listing look at.
inline constexpr std::size_t kListingScanWidth = 30;

// Runs a pulse program (its full name) on its command file in the folder.
// Every output it is expected to leave is deleted first, so that no stale
// file passes for a result. While it runs the windows keep painting under
// the busy cursor and Escape ends it. 0 only when it ended within the limit
// with exit status 0 and every output exists; kPulseProgramCancelled when
// the user ended it; else 1 (a log line names what failed, and a box gives
// the reason the program gave on its standard error, logged too, or else
// what failed), in the context's log and boxes.
int run_pulse_program(analysis_context& context, const std::string& program, const std::string& command_file,
                      const std::string& folder, const std::vector<std::string>& outputs,
                      int time_limit_seconds = kPulseProgramTimeLimitSeconds);

// A Fraction Half-Life-2 of 0.001 or more gives the model a second
// elimination component.
bool has_second_half_life(float fraction);
// nHL, kHL and kPk of a model with one or two elimination components.
void set_model_shape(data_set_record& record, bool two_half_lives);

// ANSWER(1..200) := the missing value.
void clear_answers(data_set_record& record);

// The answer file taken apart (read_answer_file_values), the values of its
// table put into ANSWER(1), ANSWER(2), ... (the rest of the table missing).
// None, with a log line, when the file cannot be opened; incomplete, with a
// log line, when a line does not begin with a number (the values before it
// put in). The log lines go to the context's log, as those of the readers
// below.
std::optional<answer_file_values> read_answer_file_into(analysis_context& context, const std::string& path,
                                                        data_set_record& record, answer_blank_lines blank_lines);

// The first number of every non-blank line of the answer file into ANSWER(1),
// ANSWER(2), ... as far as the table reaches (the rest of the table
// missing); count is the number stored there, and the values the table
// cannot hold go into beyond. False, with a log line, when the file cannot be
// opened or a line does not begin with a number.
bool read_answer_values(analysis_context& context, const std::string& path, data_set_record& record, int& count,
                        std::vector<double>& beyond);

// The positions of the pulses whose values lie beyond the table, for the
// record's kPk: pulse p has its position at value kPk + 2 (p - 1) and its
// log height after it.
std::vector<double> pulses_beyond_table(const data_set_record& record, const std::vector<double>& beyond);

// The number of pulses of a model of count values whose first pulse stands
// at kPk: (count - kPk + 1) / 2, truncated toward zero. A negative number
// means the file held less than the model's fixed part.
int pulses_in_values(int count, int kPk);
// nPk (INTEGER(3)) and the pulse count from the values read for the record's
// kPk; false, with a log line, when they hold less than the model's fixed part.
bool set_pulse_count(analysis_context& context, data_set_record& record, int count, int& pulse_count);

// The first numbers of the o1 file, one line per point after its header
// line, into the values. False when the file cannot be opened, has no
// header or holds fewer lines than points or a line without a number.
bool read_o1_values(const std::string& path, std::size_t count, std::vector<double>& first,
                    std::vector<double>* second = nullptr);

// A value of a method label: "(1P,G15.4)" without its blanks.
std::string label_value_text(float value);
// The label with one blank and the word appended, cut at 80 characters.
void append_label_word(std::string& label, const std::string& word);

// FX1 (model concentration) and FX2 (model secretion rate) of every point
// from the record's model; 1 when the model cannot be evaluated, else 0.
int model_curves(std::span<data_point> points, const data_set_record& record);

}  // namespace tervalix
