// The colour roles of the main screen, as numbers of the 16-colour text palette.
#pragma once

namespace tapefront {

inline constexpr int kScreenBackground = 1;  // blue behind the whole main screen
inline constexpr int kNormalColor = 11;      // light cyan: title frame, boxes without the focus
inline constexpr int kFocusColor = 12;       // light red: the box with the focus
inline constexpr int kMarkerColor = 14;      // yellow: the drive marker
inline constexpr int kFieldColor = 0;        // black on white: the label field
inline constexpr int kFieldBackground = 15;
inline constexpr int kFieldCursorColor = 16;  // blinking black: the field's cursor mark
inline constexpr int kCommandColor = 7;       // light grey on black while a command runs
inline constexpr int kCommandBackground = 0;
inline constexpr int kClosingBannerColor = 12;  // light red: the closing screen's banner
inline constexpr int kClosingFrameColor = 9;    // light blue: its frame
inline constexpr int kClosingPromptColor = 28;  // blinking light red: its prompt

}  // namespace tapefront
