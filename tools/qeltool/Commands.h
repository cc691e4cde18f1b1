#pragma once

#include <QStringList>

#include <memory>
#include <vector>

class QTextStream;

// The subcommands of qeltool. Each lives in a file of its own and registers itself:
//
//   namespace type_command {  // named: the files share a unity batch, where every command's run()
//                             // would otherwise meet in one anonymous namespace
//   int run(const QStringList& args, QTextStream& out, QTextStream& err) { ... }
//   [[maybe_unused]] const bool registered =
//       registerCommand({"type", "print the file type of each file", &run});
//   }  // namespace type_command
//
// and is added to the executable's source list. A command's exit code: 0 done, 1 failed on its
// input (an Exception it throws ends up here too, its message on stderr), 2 wrong use of the
// command line.

struct Command {
  const char* name;
  const char* summary;  // one line for --help
  int (*run)(const QStringList& args, QTextStream& out, QTextStream& err);
};

// Always true, so that a file can register from the initialiser of a namespace-scope constant.
bool registerCommand(const Command& command);
// Sorted by name.
std::vector<Command> registeredCommands();
const Command* findCommand(const QString& name);

constexpr int kExitUsage = 2;

// Leaves what a command made, and needs no longer, to the process's exit: the system takes a
// large board's memory back at once, where freeing it would visit every object. The object stays
// reachable from a global, so leak checkers report nothing. A few slots are enough for the one
// command a process runs; beyond them the object is freed as usual.
bool keepUntilExit(const void* object);
template <typename T>
void leaveToExit(std::unique_ptr<T>& object) {
  if (keepUntilExit(object.get())) static_cast<void>(object.release());
}

// The driver: "--help" lists the commands, anything else names one. args excludes the program.
int runQeltool(const QStringList& args, QTextStream& out, QTextStream& err);
