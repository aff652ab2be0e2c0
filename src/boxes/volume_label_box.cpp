// The volume label box: a 40-cell field edited at its end, with a blinking cursor mark.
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

constexpr std::size_t kLongestLabel = 40;
constexpr int kFieldRow = 11;
constexpr int kFieldColumn = 28;
constexpr int kCursorMark = 95;

// Characters that would end the quoted label early or redirect the interpreter's command line.
bool Refused(char character) {
  return character == '"' || character == '<' || character == '>' || character == '|';
}

int ColumnAfterLabel() {
  return kFieldColumn + static_cast<int>(VolumeLabel.size());
}

void DrawFrameAndCaption() {
  DrawFrame(9, 12, 26, 69);
  MoveCursor(10, 42);
  WriteLine("Volume Label");
}

void WriteLabel() {
  SetColor(kFieldColor, kFieldBackground);
  MoveCursor(kFieldRow, kFieldColumn);
  WriteText(VolumeLabel);
}

void WriteCursorMark() {
  SetColor(kFieldCursorColor, kFieldBackground);
  WriteText(Chr(kCursorMark));
}

void EraseLastCharacter() {
  VolumeLabel.pop_back();
  const int length = static_cast<int>(VolumeLabel.size());
  WriteLabel();
  WriteCursorMark();
  SetColor(kFieldColor, kFieldBackground);
  if (length < 39) {
    MoveCursor(kFieldRow, kFieldColumn + length + 1);
    WriteText(" ");
  }
}

void AppendCharacter(char character) {
  VolumeLabel += character;
  WriteLabel();
  if (VolumeLabel.size() < kLongestLabel) WriteCursorMark();
  SetColor(kNormalColor, kScreenBackground);
}

// A pasted character goes in as the same character typed would; a line end, tab or other control
// character in a paste never acts as Enter, Tab or Backspace.
bool TakenFromPaste(char character) {
  const auto code = static_cast<unsigned char>(character);
  return code >= 32 && code != 127 && !Refused(character);
}

// The pasted characters appended in turn; whatever is refused rings the bell once for the paste.
void InsertPaste(std::string_view characters) {
  bool refused = false;
  for (const char character : characters) {
    if (TakenFromPaste(character) && VolumeLabel.size() < kLongestLabel) {
      AppendCharacter(character);
    } else {
      refused = true;
    }
  }
  if (refused) Beep();
}

}  // namespace

void RunVolumeLabelBox() {
  SetColor(BoxColor());
  DrawFrameAndCaption();
  MoveCursor(kFieldRow, kFieldColumn);
  SetColor(kFieldColor, kFieldBackground);
  WriteText(std::string(kLongestLabel, ' '));
  MoveCursor(kFieldRow, kFieldColumn);
  WriteLine(VolumeLabel);
  SetColor(kNormalColor, kScreenBackground);
  if (DrawOnly) return;

  if (VolumeLabel.size() < kLongestLabel) {
    MoveCursor(kFieldRow, ColumnAfterLabel());
    SetColor(kFieldCursorColor, kFieldBackground);
    WriteLine(Chr(kCursorMark));
    SetColor(kNormalColor, kScreenBackground);
  }
  CurrentBox.clear();
  std::string KeyText;
  int ScanCode = -1;
  while (CurrentBox.empty()) {
    ReadKey(KeyText, ScanCode);
    if (KeyText == "\t" || KeyText == "\r") {
      CurrentBox = kStartBackupBox;
    } else if (IsShiftTab(KeyText, ScanCode)) {
      CurrentBox = kDriveBox;
    } else if (IsPaste(KeyText, ScanCode)) {
      InsertPaste(std::string_view(KeyText).substr(2));
    } else if (KeyText == "\b" && !VolumeLabel.empty()) {
      EraseLastCharacter();
    } else if (KeyText.size() == 1 && KeyText != "\b" && !Refused(KeyText[0]) &&
               VolumeLabel.size() < kLongestLabel) {
      AppendCharacter(KeyText[0]);
    } else {
      Beep();
    }
  }

  if (VolumeLabel.size() < kLongestLabel) {
    SetColor(kFieldColor, kFieldBackground);
    MoveCursor(kFieldRow, ColumnAfterLabel());
    WriteText(" ");
  }
  SetColor(kNormalColor, kScreenBackground);
  DrawFrameAndCaption();
}

}  // namespace tapefront
