#pragma once

// Asks for a few lines of text (the message to the fabricator, a remark placed on the board).

#include <QString>

#include <functional>

class TdlgInputMemo;

// True on "OK" with the memo's text, blanks and line breaks around it removed, in Text; Text is
// left alone otherwise.
bool InputMemo(const QString& Caption, const QString& Prompt, QString& Text);
// Tests answer the modal dialog: the hook gets the dialog before it shows and returns the result.
using InputMemoHook = std::function<int(TdlgInputMemo&)>;
InputMemoHook setInputMemoHook(InputMemoHook hook);
