// The four boxes of the main screen. Each draws itself, takes the focus and reads its own keys.
#pragma once

#include <string>
#include <string_view>

namespace tapefront {

// Always takes the focus; `drive` is "A:" or "B:" and is changed in place.
void RunDriveBox(std::string& drive);
void RunVolumeLabelBox();
void RunStartBackupBox();
// On Enter shows the closing screen and ends the program.
void RunExitBox();

// "TAPE.EXE BACKUP " + drive + "\*.* /s/a/T=" + the label between double quotes.
std::string BuildBackupCommand(std::string_view drive, std::string_view label);

}  // namespace tapefront
