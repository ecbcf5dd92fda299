// The driver that the Pulse, Pulse2 and Pulse4 analyses share: they hand
// their copy of the current data set to a pulse program and differ only in
// their parameters, their Calculate and their scratch files.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pulsedetect/pulse_frame.h"
#include "shell/analysis_command.h"
#include "shell/analysis_frame.h"

namespace tervalix {

struct program_driver_texts {
  int dialog = 0;
  std::string name;           // "pulse", "pulse2", "pulse4": keywords and failure texts
  std::string defaults_name;  // the defaults file do_<name>.ini
  int slot = 0;               // the results slot
  entry_plot_style plot;
  bool skip_inserted_points = false;  // the pulse data file leaves out points whose REPS is 0
};

class program_driver {
 public:
  explicit program_driver(program_driver_texts texts) : texts_(std::move(texts)) {}
  virtual ~program_driver() = default;

  // One run of the analysis in the shell loop, on the driver given.
  static driver_interface interface_of(const std::shared_ptr<program_driver>& driver);

 protected:
  // The driver's scratch names, built and registered at entry in its order.
  virtual void name_scratch_files() = 0;
  // The declaration of the Calculate's arguments: the dialog's ranges.
  virtual const command_declaration& declaration() const = 0;
  // Parameters from the built-in defaults, the defaults file and the data.
  virtual void set_parameters() = 0;
  virtual void put_parameters() = 0;
  virtual void get_parameters() = 0;
  virtual void save_parameters() = 0;
  // Runs a Calculate when the event asks for one; false when it does not.
  virtual bool calculate_event(const driver_event& event) = 0;
  // The scratch files deleted on leaving.
  virtual std::vector<std::string> result_files() const = 0;

  // The scratch names that Pulse2 and Pulse4 share, and the files of them
  // deleted on leaving.
  void name_pul2_scratch_files();
  std::vector<std::string> pul2_result_files() const { return {data_file_, listing_, o1_file_}; }

  // What a Calculate shares: once its parameters are read, the status lines
  // blanked and no results until the run succeeds (false, after a box, when
  // the series holds a missing concentration: nothing runs); the run's
  // failure step, which says whether it failed or the user cancelled it
  // (error kPulseProgramCancelled; a failure makes the session a failed run,
  // and a box tells of it when none did yet); and the summary, log and
  // results graph of a successful run.
  bool start_run();
  void fail_calculate(int error);
  // A run whose model holds the first held pulses of more: says in the
  // listing and a box which were left out.
  void report_left_out(int held, const std::vector<double>& left_out);
  void show_results();
  void clear_status_lines();
  // The context of the session the run is in, handed to the first step.
  analysis_context& context() const { return *context_; }

  const program_driver_texts texts_;
  DialogHandle dialog_;
  working_copy copy_;
  std::string data_file_;
  std::string listing_;
  std::string o1_file_;
  std::string command_file_;
  bool results_ = false;
  int boxes_before_run_ = 0;  // the message boxes asked before the Calculate's run

 private:
  analysis_context* context_ = nullptr;
  // The program's warning of a poor fit, where its listing holds one: a log
  // line and the last status line (after what that line holds).
  void show_fit_warning();
  void load();
  void prepare();
  void refresh();
  void store();
  void act_on(const driver_event& event);
  void leave();
};

// The last status line's text of a fit that warns of its variance.
inline constexpr std::string_view kFitWarningStatus = "Poor fit or DY too small";

// The first two sampling times' half distance, the default SD of the filters.
float half_first_interval(const working_copy& copy);

// The elimination of the record's stored model: nHL 1 or 2 (one component
// has no second fraction and half-life), else 0 when there is none to take.
struct stored_elimination {
  int nHL = 0;
  float half_life1 = 0, fraction2 = 0, half_life2 = 0;
};
stored_elimination stored_half_lives(const data_set_record& record);

}  // namespace tervalix
