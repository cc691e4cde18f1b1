#pragma once

class QApplication;

// The program block: window style, title, message dialogs, the single-copy guard, then the main
// window and the event loop. Returns the program's exit code; 1 when another copy runs.
int runProgram(QApplication& app);
