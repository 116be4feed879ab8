/*
 * Answers the core's dialogs on the console. Each message box is recorded in `messages` and
 * printed on standard error as "caption: text" with the chosen answer in brackets. A question gets
 * Yes or OK only when assume_yes is set. Save dialogs are recorded and answered without asking.
 */
#include "cli/console_ui.h"

#include <cstdio>

namespace morvane {

int ConsoleUi::MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) {
  messages.push_back({text, caption, icon, buttons});
  std::string shown = text;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
  // A plain OK box needs no choice and prints no bracket.
  int answer = kAnswerOk;
  const char* said = "";
  switch (buttons) {
    case MessageButtons::Ok:
      break;
    case MessageButtons::OkCancel:
      answer = assume_yes ? kAnswerOk : kAnswerCancel;
      said = assume_yes ? " [OK]" : " [Cancel]";
      break;
    case MessageButtons::YesNo:
      answer = assume_yes ? kAnswerYes : kAnswerNo;
      said = assume_yes ? " [Yes]" : " [No]";
      break;
    case MessageButtons::YesNoCancel:
      // Without --yes, a Yes/No/Cancel question is cancelled rather than answered No.
      answer = assume_yes ? kAnswerYes : kAnswerCancel;
      said = assume_yes ? " [Yes]" : " [Cancel]";
      break;
  }
  // Lets a running command end its progress-bar line before the message is printed.
  if (before_message) before_message();
  std::fprintf(stderr, "%s: %s%s\n", caption.c_str(), shown.c_str(), said);
  return answer;
}

std::optional<std::string> ConsoleUi::SaveFileDialog(const SaveFileRequest& request) {
  save_requests.push_back(request);
  // Never returns nothing, so a save is never cancelled here.
  return save_path.empty() ? request.suggested_name : save_path;
}

// Callers pass the message count they noted earlier, so only boxes raised since then are searched.
bool ConsoleUi::Showed(const std::string& caption, std::size_t from) const {
  for (std::size_t i = from; i < messages.size(); ++i)
    if (messages[i].caption == caption) return true;
  return false;
}

}  // namespace morvane
