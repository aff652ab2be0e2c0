// The single-line frame every box uses, and the title frame of the main screen.
#pragma once

#include <string_view>

namespace tapefront {

inline constexpr std::string_view kTitleLine =
    "Wexmoor-Stacks Utility for Colorado Memory Systems Tape Drive";
inline constexpr std::string_view kNoticeLine = "Published by the tapefront developers.";
static_assert(kTitleLine.size() == 61);
static_assert(kNoticeLine.size() == 38);

// Frame characters of code page 437.
inline constexpr int kTopLeft = 218;
inline constexpr int kHorizontal = 196;
inline constexpr int kTopRight = 191;
inline constexpr int kVertical = 179;
inline constexpr int kBottomLeft = 192;
inline constexpr int kBottomRight = 217;

// Foreground of a box that draws itself: normal while only drawn, focus colour otherwise.
int BoxColor();

// Draws a frame in the current colours; only its cells count, not the output position it leaves.
void DrawFrame(int top, int bottom, int left, int right);

// Clears the screen to light cyan on blue and draws the title lines in their frame.
void DrawTitleFrame();

}  // namespace tapefront
