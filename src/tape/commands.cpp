/*
 * Runs one command from the program's words, a platform callback or a shared reading command, and
 * turns a Failure thrown on the way into a message and an exit status.
 */
#include "tape/commands.h"

#include <iostream>

#include "tape/message_text.h"
#include "tape/reading_commands.h"

namespace tapefront::tape {

int RunCommand(const std::vector<std::string>& words, const PlatformCommands& platform) {
  const ParsedArguments parsed = ParseArguments(words);
  if (!parsed.arguments) {
    std::cerr << "TAPE.EXE: " << parsed.error << "\n" << kUsage << platform.where;
    // Wrong words end here with status 2, before the platform's start has run.
    return 2;
  }
  if (platform.start) platform.start();
  try {
    switch (parsed.arguments->command) {
      case Command::kHelp: std::cout << kUsage << platform.where; break;
      case Command::kList: platform.list(); break;
      case Command::kRepair: platform.repair(); break;
      case Command::kBackup: platform.backup(*parsed.arguments); break;
      case Command::kDir: ShowDirectory(*parsed.arguments); break;
      case Command::kRestore: Restore(*parsed.arguments); break;
      case Command::kVerify: Verify(*parsed.arguments); break;
    }
  } catch (const Failure& failure) {
    // Flushed first so that what the command already printed stays ahead of the error.
    std::cout.flush();
    std::cerr << WrapText("TAPE.EXE: " + failure.message) << std::endl;
    return platform.exit_code ? platform.exit_code(failure) : failure.exit_code;
  }
  return 0;
}

}  // namespace tapefront::tape
