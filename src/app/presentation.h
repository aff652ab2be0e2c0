// What the program tells the console about its screen: the colours that mark something, and the
// notice while the display is too small.
#pragma once

#include "console/presentation.h"

namespace tapefront {

Presentation ProgramPresentation();

}  // namespace tapefront
