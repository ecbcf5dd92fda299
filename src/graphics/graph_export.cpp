// Printing and export of the current graph. Both operations size a hard-copy
// page from the graph's page (72 points a page unit, shrunk to the largest
// page allowed, never enlarged), let the user confirm the options dialog (the
// print dialog for the printer), and then draw graph work file 2 once more
// with the interpreter, for paper, onto a page of the device's size. The
// drawing is recorded first and its display list replayed onto the device:
// PostScript and the metafile are our own writers, images, the clipboard and
// the printer go through the Qt painter. A file counts as written only when its writer says
// so; then the bell rings and the log names it.
#include "graphics/graph_export.h"

#include <algorithm>
#include <cmath>

#include "graphics/canvas.h"
#include "graphics/grf_trace.h"
#include "graphics/grf_viewer.h"
#include "graphics/metafile_canvas.h"
#include "graphics/plot_state.h"
#include "graphics/postscript_canvas.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/main_window.h"
#include "platform/raster_export.h"
#include "session/core/session.h"
#include "numeric_text/text_utils.h"
#include "session/folders.h"
#include "session/session_files.h"
#include "session/user_teller.h"

namespace tervalix {
namespace {

constexpr int kBitmapPixelsPerPoint = 5;
// The Letter sheet in points, and the largest page on it: the sheet
// without an inch on every side.
constexpr int kLetterWidth = 612;
constexpr int kLetterHeight = 792;
constexpr int kLargestPageLong = 648;
constexpr int kLargestPageShort = 468;
// While the options dialog is open, a timer looks whether the user closed
// its window.
constexpr int kDialogWatchTimer = 8103;
constexpr int kDialogWatchMilliseconds = 250;

// The scripted answer to the options dialog, when one is set.
struct hardcopy_dialog_script {
  std::function<bool()> answer;
};

std::function<bool()>& dialog_answer() { return session_part<hardcopy_dialog_script>().answer; }

const char* extension_of_driver(int driver) {
  switch (driver) {
    case kPostScriptDriver: return ".ps";
    case kBitmapDriver: return ".pcx";
    case kMetafileDriver: return ".wmf";
  }
  return "";
}

const char* dialog_title_of(int driver) {
  switch (driver) {
    case kPostScriptDriver: return "Save the Graph as PostScript";
    case kBitmapDriver: return "Save the Graph as PCX, BMP or PNG";
  }
  return "Save the Graph as a Windows Metafile";
}

const char* file_filter_of(int driver) {
  switch (driver) {
    case kPostScriptDriver: return "PostScript (*.ps)|*.ps|All files (*)|*|";
    case kBitmapDriver: return "Images (*.pcx *.bmp *.png)|*.pcx *.bmp *.png|All files (*)|*|";
  }
  return "Windows metafile (*.wmf)|*.wmf|All files (*)|*|";
}

// The image format of a file name: .bmp and .png by their extension, PCX
// for any other.
raster_format raster_format_of(const std::string& file_name) {
  const std::size_t dot = file_name.find_last_of("./");
  std::string extension = dot != std::string::npos && file_name[dot] == '.' ? file_name.substr(dot) : "";
  LOWCASE_STRING(extension);
  if (extension == ".bmp") return raster_format::kBmp;
  if (extension == ".png") return raster_format::kPng;
  return raster_format::kPcx;
}

hardcopy_page size_hardcopy_page() {
  const page_state& graph = graph_page();
  const hardcopy_page page = hardcopy_page_of(graph.page_width, graph.page_height, graph.landscape);
  trace("  Desired Points", page.desired_width, page.desired_height);
  trace("  Maximum Points", page.max_width, page.max_height);
  trace("  Requested Points", page.width, page.height);
  return page;
}

// After the dialog: the orientation chosen and the device size of the page.
void note_hardcopy_choice(bool landscape, int device_width, int device_height, const hardcopy_page& page) {
  page_state& graph = graph_page();
  graph.landscape = landscape;
  trace("  InfoHardCopy(105)=", landscape ? 1 : 0);
  graph.drawable_width = device_width;
  graph.drawable_height = device_height;
  trace("  pixel_x=", device_width);
  trace("  pixel_y=", device_height);
  trace("  pixel_sf=", std::min(device_width / page.desired_width, device_height / page.desired_height));
}

// Draws the current graph onto the canvas as the driver's page, of the
// canvas's size, its ink centred on the page: the page of an analysis's
// graph keeps a free part beside its plots for the dialog on screen, which
// a hard copy has no use for. A first drawing finds the ink's box.
void draw_hardcopy_page(int driver, Canvas& canvas) {
  InkBoxCanvas ink(canvas.device_width(), canvas.device_height(), paper_device(driver));
  draw_current_graph(ink, paper_device(driver));
  const ink_box box = ink.box();
  const double dx = box.empty() ? 0.0 : 0.5 - 0.5 * (box.left + box.right);
  const double dy = box.empty() ? 0.0 : 0.5 - 0.5 * (box.bottom + box.top);
  ShiftingCanvas centred(canvas, dx, dy);
  draw_current_graph(centred, paper_device(driver));
}

// The same for a painter to paint (an image, the clipboard, the printer).
graph_painting hardcopy_painting(int driver) {
  return [driver](Canvas& canvas) { draw_hardcopy_page(driver, canvas); };
}

// The user's own run of the dialog: OK, Cancel, Browse, or its window closed.
bool run_dialog_with_user(int driver) {
  show_dialog(DialogShowKind::kOwnEventLoop);
  start_timer(kDialogWatchTimer, kDialogWatchMilliseconds);
  bool ok = false;
  for (;;) {
    const Event event = wait_event();
    if (event.kind == kEventTimer && event.value1 == kDialogWatchTimer) {
      if (!dialog_visible()) break;
      start_timer(kDialogWatchTimer, kDialogWatchMilliseconds);
      continue;
    }
    if (event.kind != kEventPushButton || event.window != kHardcopyDialog) continue;
    if (event.value1 == kHardcopyOk) ok = true;
    if (event.value1 == kHardcopyOk || event.value1 == kHardcopyCancel) break;
    if (event.value1 == kHardcopyBrowseButton) {
      const std::string chosen = choose_file_in_working_folder({.kind = FileDialogRequest::kSave,
                                                                .title = dialog_title_of(driver),
                                                                .filters = file_filter_of(driver),
                                                                .default_name = get_field_text(kHardcopyFileField),
                                                                .confirm_overwrite = false});
      select_dialog(kHardcopyDialog);
      if (!chosen.empty()) put_field_text(kHardcopyFileField, chosen);
    }
  }
  stop_timer(kDialogWatchTimer);
  hide_dialog();
  return ok;
}

bool run_options_dialog(int driver, const std::string& file) {
  switch (user_question_mode()) {
    case QuestionMode::kInteractive:
      return run_dialog_with_user(driver);
    case QuestionMode::kScripted:
      if (dialog_answer()) return dialog_answer()();
      break;
    case QuestionMode::kUnattended:
      break;
  }
  // Nobody to ask, or a test's queued answer: the dialog as an OK/Cancel
  // question, whose default (unattended) is Cancel.
  const std::string target = file.empty() ? "the printer" : file;
  return tell_user({kButtonsOkCancel, kIconQuestion, "Hard copy of the graph to " + target, dialog_title_of(driver),
                    2}) == kAnswerYes;
}

// The options dialog of a file export. False when it did not end with OK;
// else the file name and orientation are the ones chosen.
bool ask_hardcopy_options(int driver, std::string& file, bool& landscape) {
  const int previous = current_dialog();
  if (!load_dialog(kHardcopyDialog)) return false;
  set_dialog_title(dialog_title_of(driver));
  put_field_text(kHardcopyFileField, file);
  put_check_box(kHardcopyPortraitField, !landscape);
  put_check_box(kHardcopyLandscapeField, landscape);
  set_field_state(kHardcopyFormatNote, driver == kBitmapDriver ? FieldState::kEnabled : FieldState::kHidden);
  const bool ok = run_options_dialog(driver, file);
  if (ok) {
    select_dialog(kHardcopyDialog);
    file = trim(get_field_text(kHardcopyFileField));
    landscape = get_check_box(kHardcopyLandscapeField);
  }
  if (select_dialog(kHardcopyDialog)) unload_dialog_back_to(previous);
  return ok;
}

// The title a PostScript document carries: the file's name without its
// folder, kept to printable characters so the comment stays one line.
std::string document_title(const std::string& file) {
  std::string title = file.substr(file.rfind('/') + 1);
  std::erase_if(title, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  return title;
}

void report_written(const std::string& file) {
  ring_user_bell();
  WRITE_LOG_LINE("GRAPHICS WRITTEN TO " + file);
  show_status_message("Graph written to " + file);
}

// Writes the graph to the file through the driver. False when the writer
// failed.
bool write_hardcopy_file(int driver, const std::string& file, const hardcopy_page& page) {
  switch (driver) {
    case kPostScriptDriver: {
      postscript_page sheet;
      sheet.width_points = page.width;
      sheet.height_points = page.height;
      sheet.landscape = graph_page().landscape;
      postscript_offsets(page.width, page.height, sheet.landscape, sheet.x_offset, sheet.y_offset);
      sheet.title = document_title(file);
      PostScriptCanvas canvas(sheet);
      note_hardcopy_choice(graph_page().landscape, canvas.device_width(), canvas.device_height(), page);
      draw_hardcopy_page(driver, canvas);
      return write_file_atomically(file, canvas.document());
    }
    case kMetafileDriver: {
      MetafileCanvas canvas(page.width, page.height);
      note_hardcopy_choice(graph_page().landscape, canvas.device_width(), canvas.device_height(), page);
      draw_hardcopy_page(driver, canvas);
      return write_file_atomically(file, canvas.document());
    }
    case kBitmapDriver: {
      const int width = kBitmapPixelsPerPoint * page.width;
      const int height = kBitmapPixelsPerPoint * page.height;
      note_hardcopy_choice(graph_page().landscape, width, height, page);
      return write_graph_image(hardcopy_painting(driver), width, height, raster_format_of(file), file);
    }
  }
  return false;
}

bool known_file_driver(int driver) {
  return driver == kPostScriptDriver || driver == kBitmapDriver || driver == kMetafileDriver;
}

}  // namespace

hardcopy_page hardcopy_page_of(float page_width, float page_height, bool landscape) {
  hardcopy_page page;
  page.desired_width = 72.0f * page_width;
  page.desired_height = 72.0f * page_height;
  page.max_width = static_cast<float>(landscape ? kLargestPageLong : kLargestPageShort);
  page.max_height = static_cast<float>(landscape ? kLargestPageShort : kLargestPageLong);
  page.scale = std::max({1.0f, page.desired_width / page.max_width, page.desired_height / page.max_height});
  page.width = static_cast<int>(page.desired_width / page.scale + 0.1f);
  page.height = static_cast<int>(page.desired_height / page.scale + 0.1f);
  return page;
}

void postscript_offsets(int width, int height, bool landscape, int& x_offset, int& y_offset) {
  const int across = landscape ? kLetterHeight : kLetterWidth;
  const int up = landscape ? kLetterWidth : kLetterHeight;
  x_offset = (across - width) / 2;
  y_offset = (up - height) / 2;
}

std::string default_hardcopy_file(int driver) {
  const char* extension = extension_of_driver(driver);
  if (*extension == '\0') return WORKING_FOLDER();
  return WORKING_FOLDER() + PROGRAM_BASE_NAME() + extension;
}

std::optional<graph_export_problem> PRINT_PLOT(const std::function<bool(const std::string&)>& refused) {
  if (GRF_LOADED() == 0) return std::nullopt;
  trace("IN PRINT_PLOT");
  const hardcopy_page page = size_hardcopy_page();
  graph_print_job job;
  job.width_points = page.width;
  job.height_points = page.height;
  job.landscape = graph_page().landscape;
  job.title = "GRF_VIEW_OUT";
  if (!choose_graph_printer(job)) return std::nullopt;
  if (const std::string file = graph_print_file(); !file.empty() && refused && refused(file)) return std::nullopt;
  int width = 0, height = 0;
  graph_printer_page_size(job, width, height);
  note_hardcopy_choice(job.landscape, width, height, page);
  if (!print_graph(hardcopy_painting(kPrinterDriver), job))
    return graph_export_problem{kIconStop, {"Print Graph", "The graph could not be printed."}};
  // Printed to a file (the print dialog's choice): the user is told where
  // it went, as after every write.
  if (const std::string file = graph_print_file(); !file.empty()) show_status_message("Graph written to " + file);
  return std::nullopt;
}

std::optional<graph_export_problem> HC_PLOT(int driver, int clipboard,
                                            const std::function<bool(const std::string&)>& refused) {
  if (GRF_LOADED() == 0) return std::nullopt;
  trace("IN HC_PLOT");
  if (clipboard == 1) {
    // No dialog: the page keeps the orientation of the last drawing.
    const hardcopy_page page = size_hardcopy_page();
    const int width = kBitmapPixelsPerPoint * page.width;
    const int height = kBitmapPixelsPerPoint * page.height;
    if (!put_graph_page_on_clipboard(hardcopy_painting(driver), width, height))
      return graph_export_problem{kIconStop, {"Save Graph", "The graph could not be put on the clipboard."}};
    show_status_message("Graph copied to the clipboard");
    return std::nullopt;
  }
  if (!known_file_driver(driver)) return std::nullopt;
  std::string file = default_hardcopy_file(driver);
  const hardcopy_page page = size_hardcopy_page();
  bool landscape = graph_page().landscape;
  if (!ask_hardcopy_options(driver, file, landscape)) return std::nullopt;
  graph_page().landscape = landscape;
  if (file.empty())
    return graph_export_problem{kIconExclamation, {"Save Graph", "No file name was given: the graph was not saved."}};
  if (refused && refused(file)) return std::nullopt;
  if (write_hardcopy_file(driver, file, page)) report_written(file);
  else report_failed_write(file);
  return std::nullopt;
}

void set_hardcopy_dialog_answer(std::function<bool()> answer) { dialog_answer() = std::move(answer); }

}  // namespace tervalix
