// The bound teller of the lower layers' boxes and questions, and what each of
// its calls does while none is bound (a program that shows nothing).
#include "session/user_teller.h"

#include <iostream>
#include <utility>

namespace tervalix {
namespace {

// Process-wide, as the question module it is bound to.
user_teller& bound() {
  static user_teller teller;
  return teller;
}

}  // namespace

void bind_user_teller(user_teller teller) { bound() = std::move(teller); }

int tell_user(const box_notice& notice) {
  if (bound().box) return bound().box(notice);
  std::cerr << notice.title << ": " << notice.text << std::endl;
  return kAnswerCancel;
}

std::vector<std::string> ask_user_for_files(const FileDialogRequest& request) {
  return bound().choose_files ? bound().choose_files(request) : std::vector<std::string>{};
}

void edit_file_for_user(const std::string& path, const std::string& title) {
  if (bound().edit_file) bound().edit_file(path, title);
}

void ring_user_bell() {
  if (bound().ring_bell) bound().ring_bell();
}

QuestionMode user_question_mode() { return bound().mode ? bound().mode() : QuestionMode::kUnattended; }

void record_default_answers_in(std::function<void(const std::string&)> log) {
  if (bound().record_defaults_in) bound().record_defaults_in(std::move(log));
}

void tell_download_started(const std::string& name) {
  if (bound().download_started) bound().download_started(name);
}

void tell_download_ended() {
  if (bound().download_ended) bound().download_ended();
}

}  // namespace tervalix
