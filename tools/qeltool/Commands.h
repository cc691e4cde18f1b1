#pragma once

#include <QStringList>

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

// The driver: "--help" lists the commands, anything else names one. args excludes the program.
int runQeltool(const QStringList& args, QTextStream& out, QTextStream& err);
