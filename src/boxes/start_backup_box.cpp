// The start-backup box: builds the backup line, runs it, and rebuilds the main screen with the
// focus in the drive box.
#include <string>

#include "app/colours.h"
#include "app/frames.h"
#include "app/key_reading.h"
#include "app/shared_values.h"
#include "boxes/boxes.h"
#include "console/console.h"

namespace tapefront {
namespace {

void DrawStartBackupBox() {
  MoveCursor(16, 32);
  WriteText("Start");
  MoveCursor(17, 32);
  WriteLine("Backup");
  DrawFrame(15, 18, 30, 39);
}

// A backup that failed must not look like one that worked: say so and let the user read the
// command's own messages before the screen is rebuilt.
void ReportFailure(const CommandResult& result) {
  if (!result.not_started.empty()) WriteLine(result.not_started);
  std::string notice = "The backup command ";
  if (result.signal != 0) {
    notice += "was ended by signal " + std::to_string(result.signal);
  } else {
    notice += "ended with status " + result.ExitCodeText();
  }
  notice += ". Press any key to continue.";
  WriteLine(notice);
  WaitKey();
}

void RunBackup() {
  SetColor(kCommandColor, kCommandBackground);
  ClearScreen();
  const CommandResult result = RunCommand(BuildBackupCommand(DriveSpec, VolumeLabel));
  if (!result.Succeeded()) ReportFailure(result);
  DrawTitleFrame();
  DrawOnly = true;
  RunVolumeLabelBox();
  RunExitBox();
  RunStartBackupBox();
  RunDriveBox(DriveSpec);
  DrawOnly = false;
}

}  // namespace

std::string BuildBackupCommand(std::string_view drive, std::string_view label) {
  std::string line = "TAPE.EXE BACKUP ";
  line += drive;
  line += "\\*.* /s/a/T=";
  line += '"';
  line += label;
  line += '"';
  return line;
}

void RunStartBackupBox() {
  SetColor(BoxColor());
  DrawStartBackupBox();
  if (DrawOnly) return;

  CurrentBox.clear();
  std::string KeyText;
  int ScanCode = -1;
  while (CurrentBox.empty()) {
    ReadKey(KeyText, ScanCode);
    if (KeyText == "\t") {
      CurrentBox = kExitBox;
    } else if (IsShiftTab(KeyText, ScanCode)) {
      CurrentBox = kVolumeLabelBox;
    } else if (KeyText == "\r") {
      RunBackup();
    }
  }
  SetColor(kNormalColor);
  DrawStartBackupBox();
}

}  // namespace tapefront
