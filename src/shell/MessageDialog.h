#pragma once

struct MessageRequest;

// The program's answer to the platform's message requests: a modal message box on the active
// window. Command buttons keep their list order and answer 100 + their index in the list; an
// Escape or the window's close button always answers mrCancel, also when no Cancel button shows.
int showMessageDialog(const MessageRequest& request);

// Routes ShowMsg and AskYesNo to showMessageDialog for the rest of the program's life.
void installMessageDialog();
