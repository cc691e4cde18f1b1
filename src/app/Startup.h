#pragma once

#include <QString>

#include <functional>

class DocumentRegistry;
class QApplication;
class TdmAccessZIV;

// What the start-up does when the server does not answer.
enum class ServerChoice { Online, Offline, Quit };

// Pings the server until it answers; meanwhile asks the user, again after each attempt, to
// change the settings (showOptions, which applies them to the connection), to work offline or
// to quit.
ServerChoice ensureServerAvailable(TdmAccessZIV& access, const std::function<void()>& showOptions);

// The product browser as the main window's left pane; a double-click opens the product in the
// window's tabs.
void RegisterProductBrowser(DocumentRegistry& registry, TdmAccessZIV& access);

// Every module's openers, commands, panes and hooks, as the program has them. The module commands
// act on the product of the main window's product tab in front, else on the browser's selection.
void RegisterModules(DocumentRegistry& registry, TdmAccessZIV& access);

// The program block: window style, title, message dialogs, the single-copy guard, the splash,
// the main window with its layout, the server check, login or offline, the session's model
// interfaces; then the main window opens the first argument and the event loop runs. Returns the
// program's exit code; 1 when another copy runs, 0 when the user quits before logging in.
int runProgram(QApplication& app);
