// The drive box: the marker on "A:" or "B:", moved with A, B, Up and Down.
#include <string>

#include "app/colours.h"
#include "app/frames.h"
#include "app/key_reading.h"
#include "app/shared_values.h"
#include "boxes/boxes.h"
#include "console/console.h"

namespace tapefront {
namespace {

// Lets the user pick drive A: or B: and then hands the focus on. Each pass of the loop in
// RunDriveBox repaints the box, marks the row matching `drive` and takes one key, until a key
// fills the shared CurrentBox. DrawOnly is not consulted, so the calls at start-up and after a
// backup also wait here for keys.
constexpr int kMarker = 16;
constexpr int kMarkerColumn = 10;
constexpr int kRowOfA = 11;
constexpr int kRowOfB = 12;

void DrawDriveBox() {
  DrawFrame(9, 13, 7, 15);
  MoveCursor(10, 9);
  WriteText("Drive");
  MoveCursor(kRowOfA, 12);
  WriteText("A:");
  MoveCursor(kRowOfB, 12);
  WriteText("B:");
}

void DrawMarker(int row) {
  MoveCursor(row, kMarkerColumn);
  SetColor(kMarkerColor);
  WriteText(Chr(kMarker));
  SetColor(kNormalColor);
}

void EraseMarker(int row) {
  MoveCursor(row, kMarkerColumn);
  SetColor(kNormalColor, kScreenBackground);
  WriteText(" ");
}

}  // namespace

void RunDriveBox(std::string& drive) {
  CurrentBox.clear();
  std::string KeyText;
  int ScanCode = -1;
  while (CurrentBox.empty()) {
    // The marker helpers leave kNormalColor set, so the focus colour has to be chosen again before
    // each repaint.
    SetColor(kFocusColor);
    DrawDriveBox();
    if (drive == "A:") DrawMarker(kRowOfA);
    if (drive == "B:") DrawMarker(kRowOfB);
    ReadKey(KeyText, ScanCode);
    if (KeyText == "A" || KeyText == "a" || ScanCode == scan::kUp) {
      drive = "A:";
      DrawMarker(kRowOfA);
      EraseMarker(kRowOfB);
    }
    if (KeyText == "B" || KeyText == "b" || ScanCode == scan::kDown) {
      drive = "B:";
      EraseMarker(kRowOfA);
      DrawMarker(kRowOfB);
    }
    // "Forward" and "Backward" only end the loop; below they become real box names, which
    // DispatchOnce needs to find the next box.
    if (KeyText == "\t" || KeyText == "\r") CurrentBox = "Forward";
    if (IsShiftTab(KeyText, ScanCode)) CurrentBox = "Backward";
  }
  SetColor(kNormalColor);
  DrawDriveBox();
  if (CurrentBox == "Forward") CurrentBox = kVolumeLabelBox;
  if (CurrentBox == "Backward") CurrentBox = kExitBox;
}

}  // namespace tapefront
