// The main procedure: start-up and the focus dispatcher.
#pragma once

namespace tapefront {

// Sets up the shared values, draws the main screen, gives the drive box the focus and runs the
// dispatcher. Never returns: the program ends from the exit box.
[[noreturn]] void RunProgram();

// One pass of the dispatcher: calls each box that `CurrentBox` names, in the fixed order.
void DispatchOnce();

}  // namespace tapefront
