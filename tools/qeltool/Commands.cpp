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

}  // namespace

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
  if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
    printHelp(out);
    return 0;
  }
  const Command* command = findCommand(name);
  if (!command) {
    err << "qeltool: unknown command \"" << name << "\"; \"qeltool --help\" lists the commands\n";
    return kExitUsage;
  }
  try {
    return command->run(args.mid(1), out, err);
  } catch (const Exception& e) {  // bad input: the command's message, and the failure code
    out.flush();
    err << "qeltool " << name << ": " << e.Message() << '\n';
    return 1;
  }
}
