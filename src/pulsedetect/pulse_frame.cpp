// The pulse-detection drivers' shared pieces: the pulse data file, the entry
// data plot in the graphics command language, the results block that follows
// it, the results controls of their dialogs and their event loop.
#include "pulsedetect/pulse_frame.h"

#include <algorithm>
#include <string_view>

#include "graphics/graph_options.h"
#include "graphics/graph_text.h"
#include "graphics/plot_symbols.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/questions.h"
#include "numeric_text/edit_format.h"
#include "session/session_files.h"
#include "numeric_text/text_utils.h"
#include "shell/analysis_dialog_ids.h"

namespace tervalix {

namespace {

// show_results_controls switches these as one group; a control left out of the list keeps whatever
// state it had.
constexpr int kResultsControls[] = {kViewButton,
                                    kPrintButton,
                                    status_line::kStatusPeaks,
                                    status_line::kStatusNadirs,
                                    status_line::kStatusProbable,
                                    status_line::kStatusQuestionable,
                                    status_line::kStatusLast,
                                    kStoreButton};
// The line that ends the entry plot: a Calculate's results block follows it.
constexpr std::string_view kEntryPlotEnd = "TEMP_CLOSE";

// The label goes in as it is, without escaping, so an option name must not itself hold a double
// quote.
std::string quoted(const std::string& label) { return "\"" + label + "\""; }

// Opens a conditional block that the caller has to close with its own "#ENDIF" line. The option
// must be spelled as in its CHECK_BOX_LINE, so callers reuse one string for both.
void add_if(std::vector<std::string>& lines, const std::string& option) {
  lines.push_back("#IFCHECKED " + quoted(option));
}

void add_if_not(std::vector<std::string>& lines, const std::string& option) {
  lines.push_back("#IF.NOT.CHECKED " + quoted(option));
}

// A text of the data on a STRING line of its own.
std::string data_text(const std::string& text) { return graph_text_line(trim(text)); }

// Axes differ between the linear and the log plot only in y_kind, the words after "AXIS Y"; range
// and titles are the same for both.
void add_axes(std::vector<std::string>& lines, const plot_range& r, const std::string& y_kind,
              const std::string& y_title) {
  // One format writes the whole block, each slash starting a new line. The arguments are taken
  // strictly in order: X limits, the axis words, Y limits, then the title as a finished text line.
  append_records(lines, format_values("('AXIS X no_low NO_HIGH',/,1X,1P,2G15.5,' 0 0',/,'AXIS Y ',1X,A,/,"
                                      "1X,2G15.5,' 0 0',/,'STRING',/,' 7.775 2.6 0 0',/,'TIME',/,'STRING',/,"
                                      "' 2.6 6.625 90. 0',/,A)",
                                      r.xmin, r.xmax, y_kind, r.ymin, r.ymax, data_text(y_title)));
}

// values_of appends a point's numbers to the list and returns true, or returns false having
// appended nothing. Breaking that rule would make the count in the block's header disagree with
// the numbers under it.
template <typename Select>
void add_series(std::vector<std::string>& lines, const char* format, std::span<const data_point> points,
                Select values_of) {
  std::vector<FormatValue> values = {FormatValue(0)};  // the count, set at the end
  int count = 0;
  for (const data_point& point : points) {
    if (values_of(point, values)) ++count;
  }
  // The count is known only after filtering, so it replaces the placeholder here. Three points
  // with the second missing give 2, X1, Y1, X3, Y3.
  values.front() = count;
  append_records(lines, edit_format(format, values));
}

// A missing concentration is neither drawn nor counted in the Y range: it
// would stand at -1.0E35 and stretch the axis to it.
bool present(const data_point& p) { return !is_missing(p.Y); }

// The missing test comes before the insert, so a rejected point leaves no numbers behind.
bool pair_of(const data_point& p, std::vector<FormatValue>& values) {
  if (!present(p)) return false;
  values.insert(values.end(), {p.X, p.Y});
  return true;
}

// An error bar is given by its two ends, not by its half-length: Y 10 with DY 2 becomes 8 and 12.
bool triple_of(const data_point& p, std::vector<FormatValue>& values) {
  if (!present(p)) return false;
  values.insert(values.end(), {p.X, p.Y - p.DY, p.Y + p.DY});
  return true;
}

// Zero and negative REPS both mark a point as inserted here, while pulse_data_lines leaves out
// only those with exactly 0.
bool is_inserted(const data_point& p) { return p.REPS <= 0; }

// The POINTS block of the points that pass the filter, at the data-point
// symbol size.
template <typename Keep>
void add_data_symbols(std::vector<std::string>& lines, std::span<const data_point> points, Keep keep) {
  lines.insert(lines.end(), kDataSymbolSizeLines.begin(), kDataSymbolSizeLines.end());
  // The colon stops the format when the count is the only value, so an empty series gets no empty
  // line after its header. The filter must stand before pair_of, which appends as it tests: the
  // other way round, rejected points would leave uncounted numbers.
  add_series(lines, "('POINTS',/,1X,I10,' 5',:,/,(1X,1P,2G15.5))", points,
             [&](const data_point& p, std::vector<FormatValue>& v) { return keep(p) && pair_of(p, v); });
  // Back to the default size, so that the symbol size set above does not carry over to what is
  // drawn later.
  lines.insert(lines.end(), kDefaultSymbolSizeLines.begin(), kDefaultSymbolSizeLines.end());
}

// Repeats the inserted points in green after the whole series has been written. It tests "Show
// Error Bars" and "Show Data Points" without declaring their check boxes, so entry_plot_lines must
// have written those first.
void add_missing_values(std::vector<std::string>& lines, std::span<const data_point> points,
                        const entry_plot_style& style) {
  lines.push_back(CHECK_BOX_LINE("CHECKED", style.missing_option));
  // This outer condition spans the colour change and both inner blocks; the last "#ENDIF" of the
  // function closes it.
  add_if(lines, style.missing_option);
  lines.push_back("COLOR Green");
  add_if(lines, "Show Error Bars");
  add_series(lines, "('ERRORBARS',/,1X,I10,' 1',:,/,(1X,1P,3G15.5))", points,
             [](const data_point& p, std::vector<FormatValue>& v) { return is_inserted(p) && triple_of(p, v); });
  lines.push_back("#ENDIF");
  add_if(lines, "Show Data Points");
  add_data_symbols(lines, points, is_inserted);
  // The first "#ENDIF" closes the data points block. Black is restored inside the outer condition,
  // just as green was set inside it.
  lines.insert(lines.end(), {"#ENDIF", "COLOR BLACK", "#ENDIF"});
}

}  // namespace

// Seeds the ranges from single points and widens them over the whole series. No points give all
// zeros; points without any present Y give an X range and a Y range of 0 to 0. Y 10 with DY 1 and
// Y 20 with DY 2 span 9 to 22, and the margin raises the top to 22.65.
plot_range entry_plot_range(std::span<const data_point> points) {
  plot_range r;
  if (points.empty()) return r;
  r.xmin = r.xmax = points[0].X;
  // The Y seed must be a present value: starting from the missing marker would pin ymin to it,
  // since no real concentration lies lower.
  const auto first_present = std::find_if(points.begin(), points.end(), present);
  if (first_present != points.end()) r.ymin = r.ymax = first_present->Y;
  for (const data_point& p : points) {
    r.xmin = std::min(r.xmin, p.X);
    r.xmax = std::max(r.xmax, p.X);
    // The test follows the X update on purpose of range: a missing concentration still widens the
    // time axis, but not the Y axis.
    if (!present(p)) continue;
    r.ymin = std::min(r.ymin, p.Y - p.DY);
    r.ymax = std::max(r.ymax, p.Y + p.DY);
  }
  // Only the top gets a margin. When all values are equal and have no error, the span is 0 and the
  // range stays flat.
  r.ymax = r.ymax + 0.05f * (r.ymax - r.ymin);
  return r;
}

// Writes each alternative of the plot into the file under a condition, so switching an option
// needs no new file. An option's check box line, with its starting state, stands before the first
// block that tests it.
std::vector<std::string> entry_plot_lines(const data_set_record& record, std::span<const data_point> points,
                                          const entry_plot_style& style) {
  const plot_range r = entry_plot_range(points);
  std::vector<std::string> lines{"ALLOCATE", " 12.3 11.0", CHECK_BOX_LINE("CHECKED", style.marker_option)};
  add_if(lines, style.marker_option);
  lines.insert(lines.end(), {"WINDOW BOX x_marker y_marker", " 3.75 11.8 3.25 10.", "#ENDIF"});
  // Both branches set up the same box; they differ only in the marker words of the WINDOW line.
  add_if_not(lines, style.marker_option);
  lines.insert(lines.end(), {"WINDOW BOX ", " 3.75 11.8 3.25 10.", "#ENDIF"});
  const std::string log_scale = "Log Concentration Scale";
  lines.push_back(CHECK_BOX_LINE(".NOT.CHECKED", log_scale));
  // The linear and the log axes stand under opposite tests of one option, so exactly one set
  // applies.
  add_if_not(lines, log_scale);
  add_axes(lines, r, "NO_LOW NO_HIGH", record.FILETYPE);
  lines.push_back("#ENDIF");
  add_if(lines, log_scale);
  add_axes(lines, r, "LOG NO_DECADE ", record.FILETYPE);
  lines.push_back("#ENDIF");
  lines.push_back(CHECK_BOX_LINE(".NOT.CHECKED", "Show File Name"));
  add_if(lines, "Show File Name");
  lines.insert(lines.end(), {"STRING RIGHT", " 11.8 10.5 0. 0", data_text(record.FILENAME), "#ENDIF"});
  lines.push_back(CHECK_BOX_LINE("CHECKED", "Show File Handle"));
  add_if(lines, "Show File Handle");
  lines.insert(lines.end(), {"STRING LEFT", " 3.75 10.5 0. 0", data_text(record.HANDLE), "#ENDIF"});
  lines.push_back(CHECK_BOX_LINE(".NOT.CHECKED", "Show Data Points"));
  add_if(lines, "Show Data Points");
  // Inserted points are included here too; add_missing_values writes them again in green further
  // down.
  add_data_symbols(lines, points, [](const data_point&) { return true; });
  lines.push_back("#ENDIF");
  lines.push_back(CHECK_BOX_LINE("CHECKED", "Show Error Bars"));
  add_if(lines, "Show Error Bars");
  add_series(lines, "('ERRORBARS',/,1X,I10,' 1',:,/,(1X,1P,3G15.5))", points, triple_of);
  lines.push_back("#ENDIF");
  lines.push_back(CHECK_BOX_LINE("CHECKED", "Show Connecting Curve"));
  add_if(lines, "Show Connecting Curve");
  if (style.coloured_curve) lines.push_back("COLOR BLUE");
  add_series(lines, "('CURVE',/,1X,I10,' 1',/,(1X,1P,2G15.5))", points, pair_of);
  // Without this the blue would carry over to the lines that follow the curve.
  if (style.coloured_curve) lines.push_back("COLOR BLACK");
  lines.push_back("#ENDIF");
  // Without inserted points the whole section is dropped, its check box included.
  if (std::any_of(points.begin(), points.end(), is_inserted)) add_missing_values(lines, points, style);
  // This has to stay the last line, because replace_results_block keeps everything up to it and
  // discards the rest.
  lines.push_back(std::string(kEntryPlotEnd));
  return lines;
}

std::vector<std::string> pulse_data_lines(std::span<const data_point> points, bool skip_inserted_points) {
  std::vector<std::string> lines{" @$ "};
  for (const data_point& p : points) {
    if (skip_inserted_points && p.REPS == 0) continue;
    // REPS is converted to a float because all four numbers share one real format.
    lines.push_back(format_values("(1P,4G15.5)", p.Y, p.DY, p.X, static_cast<float>(p.REPS)));
  }
  return lines;
}

std::vector<std::string> replace_results_block(const std::vector<std::string>& graph_lines,
                                               const std::vector<std::string>& block) {
  std::vector<std::string> lines;
  const auto end = std::find_if(graph_lines.begin(), graph_lines.end(), [](const std::string& line) {
    // Compares only the start of the line, so text after the marker does no harm.
    return line.compare(0, kEntryPlotEnd.size(), kEntryPlotEnd) == 0;
  });
  if (end != graph_lines.end()) lines.assign(graph_lines.begin(), end + 1);
  lines.insert(lines.end(), block.begin(), block.end());
  return lines;
}

bool write_lines_file(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  if (write_file_atomically(path, text)) return true;
  note_failed_write(path);
  return false;
}

void show_results_controls(const DialogHandle& dialog, bool shown) {
  for (int field : kResultsControls) dialog.set_field_state(field, shown ? FieldState::kEnabled : FieldState::kHidden);
}

void clear_status_line(const DialogHandle& dialog, int field) { dialog.put_field_text(field, std::string(26, ' ')); }

// A pulse takes two rows, position and log height, from kPk on. With 200 rows, kPk 5 leaves 196
// rows for 98 pulses and kPk 7 leaves 194 for 97.
int model_pulse_room(int kPk) { return (kAnswerRows - kPk + 1) / 2; }

// left_out must not be empty, as its first and last elements are read. With 100 found and 2 left
// out, the text says that the first 98 are kept. report_pulses_left_out relies on the first two
// lines being whole sentences.
std::vector<std::string> pulses_left_out_lines(int found, std::span<const double> left_out) {
  const int count = static_cast<int>(left_out.size());
  auto position = [](double x) { return trim(format_values("(1P,G15.5)", x)); };
  std::vector<std::string> lines{
      " " + std::to_string(found) + " pulses were found, more than a pulse model holds: it keeps the first " +
          std::to_string(found - count) + ".",
      count == 1 ? " The pulse at " + position(left_out.front()) + " is left out of the model."
                 : " The " + std::to_string(count) + " pulses from " + position(left_out.front()) + " to " +
                       position(left_out.back()) + " are left out of the model."};
  // Positions follow six to a line under the heading: eight of them take a line of six and a line
  // of two.
  std::vector<FormatValue> positions(left_out.begin(), left_out.end());
  append_records(lines, edit_format("(' Pulses left out at:',:,/,(1X,1P,6G13.5))", positions));
  return lines;
}

void report_pulses_left_out(analysis_context& context, const std::string& analysis, int found,
                            std::span<const double> left_out, std::vector<std::string>& listing) {
  // This guard also keeps the empty case away from pulses_left_out_lines.
  if (left_out.empty()) return;
  const std::vector<std::string> lines = pulses_left_out_lines(found, left_out);
  listing.insert(listing.end(), lines.begin(), lines.end());
  context.box(kButtonsOk, kIconExclamation, trim(lines[0]) + "\n" + trim(lines[1]), "PULSES LEFT OUT In " + analysis);
}

namespace {

void take_pass(const driver_loop_steps& steps, analysis_context& context, const driver_event& event,
               driver_pass pass) {
  switch (pass) {
    case driver_pass::kLeave:
    case driver_pass::kMouseDown:
      return;
    case driver_pass::kBooksHandled:
      return steps.refresh(context);
    // prepare runs before refresh, so the field states and graph are built from the data as the
    // spreadsheet left it.
    case driver_pass::kSpreadsheetDone:
      steps.prepare(context);
      return steps.refresh(context);
    case driver_pass::kDataSetChanged:
      return steps.load(context);
    case driver_pass::kOwnEvent:
      // Only an event from the dialog has its fields read, and before act_on, which then works
      // with the current values. A command file event goes straight to act_on.
      if (!event.from_command_file()) steps.read_parameters(context);
      return steps.act_on(context, event);
  }
}

}  // namespace

// Wraps the steps as the callbacks driver_of_steps expects. The dialog is captured by address and
// not copied, so it must outlive the returned interface.
driver_interface pulse_driver_interface(const DialogHandle& dialog, std::shared_ptr<working_copy> copy,
                                        driver_loop_steps steps) {
  // The callbacks share one set of steps, which lives as long as any of them does.
  auto shared = std::make_shared<const driver_loop_steps>(std::move(steps));
  return driver_of_steps(std::move(copy),
                         {[shared](analysis_context& context) {
                            shared->start(context);
                            return true;
                          },
                          [shown = &dialog](analysis_context&) { shown->show(DialogShowKind::kModeless, 0, 0); },
                          [shared](analysis_context& context, const driver_event& event, driver_pass pass) {
                            // The steps return nothing, so true is reported whatever they did.
                            take_pass(*shared, context, event, pass);
                            return true;
                          },
                          [shared](analysis_context& context) { shared->leave(context); }});
}

}  // namespace tervalix
