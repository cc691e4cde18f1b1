#include "Commands.h"

#include "platform/Exception.h"

#include <QString>
#include <QTextStream>

#include <algorithm>

namespace {

// Function-local: commands register during static initialisation, in no fixed order.
std::vector<Command>& table() {
  static std::vector<Command> commands;
  return commands;
}

void printHelp(QTextStream& stream) {
  stream << "Usage: qeltool <command> [arguments]\n"
            "       qeltool --help\n\n"
            "Commands:\n";
  const std::vector<Command> commands = registeredCommands();
  qsizetype width = 0;
  for (const Command& command : commands) width = std::max(width, qsizetype(qstrlen(command.name)));
  for (const Command& command : commands) {
    stream << "  " << QString::fromLatin1(command.name).leftJustified(width + 2) << command.summary
           << '\n';
  }
}

bool isHelp(const QString& arg) {
  return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

// "qeltool CMD --help": the command's usage, which every command prints when it gets no
// arguments, on standard output; never a file named "--help".
int printCommandHelp(const Command& command, QTextStream& out) {
  QString usage, ignored;
  QTextStream usageStream(&usage), ignoredStream(&ignored);
  const int code = command.run({}, ignoredStream, usageStream);
  usageStream.flush();
  if (code == kExitUsage && !usage.isEmpty())
    out << usage;
  else
    out << "Usage: qeltool " << command.name << '\n';
  out << '\n' << command.summary << '\n';
  return 0;
}

// Plain pointers, no destructor: they are still there when the leak checker looks at exit.
constinit const void* gKeptUntilExit[4] = {};

}  // namespace

bool keepUntilExit(const void* object) {
  for (const void*& slot : gKeptUntilExit) {
    if (!slot) {
      slot = object;
      return true;
    }
  }
  return false;
}

bool registerCommand(const Command& command) {
  table().push_back(command);
  return true;
}

std::vector<Command> registeredCommands() {
  std::vector<Command> commands = table();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return qstrcmp(a.name, b.name) < 0; });
  return commands;
}

const Command* findCommand(const QString& name) {
  const std::vector<Command>& commands = table();
  const auto found = std::find_if(commands.begin(), commands.end(), [&](const Command& command) {
    return name == QLatin1String(command.name);
  });
  return found == commands.end() ? nullptr : &*found;
}

int runQeltool(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.isEmpty()) {
    printHelp(err);
    return kExitUsage;
  }
  const QString& name = args.first();
  if (isHelp(name)) {
    printHelp(out);
    return 0;
  }
  const Command* command = findCommand(name);
  if (!command) {
    err << "qeltool: unknown command \"" << name << "\"; \"qeltool --help\" lists the commands\n";
    return kExitUsage;
  }
  try {
    if (std::any_of(args.begin() + 1, args.end(), isHelp)) return printCommandHelp(*command, out);
    return command->run(args.mid(1), out, err);
  } catch (const Exception& e) {  // bad input: the command's message, and the failure code
    out.flush();
    err << "qeltool " << name << ": " << e.Message() << '\n';
    return 1;
  }
}
