// The exit box and the closing screen, the program's only way out.
#include <string>
#include <string_view>

#include "app/colours.h"
#include "app/frames.h"
#include "app/key_reading.h"
#include "app/shared_values.h"
#include "boxes/boxes.h"
#include "console/console.h"

namespace tapefront {
namespace {

// Draws the exit box, holds the focus until Tab or Shift+Tab names the next box, and on Enter
// shows the closing screen and ends the process. The key loop ends through the shared CurrentBox;
// the Enter path does not come back to it, because ShowClosingScreen finishes in EndProgram.
constexpr std::string_view kThankYouLine = "Thank you for using";
constexpr std::string_view kBannerLine =
    "       T A P E F R O N T  -  The Floppy Disk to Tape Backup Front End.      ";
constexpr std::string_view kRightsLine = "                           All rights reserved";
constexpr std::string_view kDisclaimer[] = {
    "DISCLAIMER:  Harnewbrook Software shall not be liable for loss of data, loss",
    "of profits, lost savings, special, incidental, consequential, indirect, or",
    "other similar damages arising from the use or distribution of this software.",
};
constexpr std::string_view kPrompt = "PRESS ANY KEY TO EXIT              ";
static_assert(kBannerLine.size() == 76 && kRightsLine.size() == 46 && kPrompt.size() == 35);
static_assert(kDisclaimer[0].size() == 76 && kDisclaimer[1].size() == 74 &&
              kDisclaimer[2].size() == 76);

void DrawExitBox() {
  MoveCursor(16, 57);
  WriteText("Exit to");
  MoveCursor(17, 59);
  WriteLine("DOS");
  DrawFrame(15, 18, 55, 65);
}

[[noreturn]] void ShowClosingScreen() {
  SetColor(kNormalColor, 0);
  ClearScreen();
  TabTo(30);
  WriteLine(kThankYouLine);
  WriteLine("");
  SetColor(kClosingBannerColor);
  MoveCursor(3, 1);
  WriteLine(kBannerLine);
  WriteLine(kRightsLine);
  SetColor(kClosingFrameColor);
  // Drawn after the text: the 76-character banner covers columns 1 to 76 of row 3, and its blanks
  // at columns 6 and 72 would wipe out the frame's sides.
  DrawFrame(2, 5, 6, 72);
  SetColor(kNormalColor);
  MoveCursor(19, 1);
  for (std::string_view line : kDisclaimer) WriteLine(line);
  SetColor(kClosingPromptColor);
  // The disclaimer takes rows 19 to 21 and this blank line row 22, which puts the prompt on row 23
  // of 25.
  WriteLine("");
  WriteLine(kPrompt);
  WaitKey();
  SetColor(kCommandColor, kCommandBackground);
  ClearScreen();
  EndProgram(0);
}

}  // namespace

void RunExitBox() {
  SetColor(BoxColor());
  DrawExitBox();
  // Start-up and the rebuild after a backup stop here, with CurrentBox untouched.
  if (DrawOnly) return;

  CurrentBox.clear();
  std::string KeyText;
  int ScanCode = -1;
  while (CurrentBox.empty()) {
    ReadKey(KeyText, ScanCode);
    // DispatchOnce tests the drive box after this one, so Tab moves on within the same pass, while
    // Shift+Tab waits for the next.
    if (KeyText == "\t") CurrentBox = kDriveBox;
    if (IsShiftTab(KeyText, ScanCode)) CurrentBox = kStartBackupBox;
    if (KeyText == "\r") ShowClosingScreen();
  }
  SetColor(kNormalColor);
  DrawExitBox();
}

}  // namespace tapefront
