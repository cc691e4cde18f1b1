#pragma once

#include <QString>

#include <optional>

struct MessageRequest;
struct TextRequest;
struct FileNameRequest;

// The program's answer to the platform's message requests: a modal message box on the active
// window. Command buttons keep their list order and answer 100 + their index in the list; an
// Escape or the window's close button always answers mrCancel, also when no Cancel button shows.
int showMessageDialog(const MessageRequest& request);

// The text question as a modal input box; nothing when cancelled.
std::optional<QString> showTextDialog(const TextRequest& request);
// The file-name questions as the platform's file dialog; "" when cancelled. An open question for
// several files lets the user select several and puts them all into request.files.
QString showFileDialog(const FileNameRequest& request);

// Routes ShowMsg, AskYesNo, InputQuery and the file-name questions to these dialogs for the rest
// of the program's life.
void installMessageDialog();
