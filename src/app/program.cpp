// Start-up and the endless focus dispatcher.
#include "app/program.h"

#include "app/frames.h"
#include "app/presentation.h"
#include "app/shared_values.h"
#include "boxes/boxes.h"
#include "console/console.h"
#include "console/fatal.h"

namespace tapefront {

void RunProgram() {
  SetPresentation(ProgramPresentation());
  DrawOnly = true;
  DrawTitleFrame();
  DriveSpec = "A:";
  VolumeLabel.clear();
  CurrentBox.clear();
  RunVolumeLabelBox();
  RunStartBackupBox();
  RunExitBox();
  RunDriveBox(DriveSpec);
  DrawOnly = false;
  for (;;) DispatchOnce();
}

// Four separate tests, not a chain: a box named by the hand-over just made is called in this
// pass if its test comes later.
void DispatchOnce() {
  bool called = false;
  if (CurrentBox == kVolumeLabelBox) {
    RunVolumeLabelBox();
    called = true;
  }
  if (CurrentBox == kStartBackupBox) {
    RunStartBackupBox();
    called = true;
  }
  if (CurrentBox == kExitBox) {
    RunExitBox();
    called = true;
  }
  if (CurrentBox == kDriveBox) {
    RunDriveBox(DriveSpec);
    called = true;
  }
  // No box leaves a value that names no box; were one to, spinning here would hang the program.
  if (!called) Fatal(kIllegalFunctionCall, "dispatcher");
}

}  // namespace tapefront
