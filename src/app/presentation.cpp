// The emphasised colours and the size notice's wording.
#include "app/presentation.h"

#include <string>

#include "app/colours.h"

namespace tapefront {
namespace {

std::string SizeNotice(const SizeShortfall& shortfall) {
  return "tapefront needs a " + std::string(shortfall.display) + " of at least " +
         std::to_string(shortfall.columns_needed) + "x" + std::to_string(shortfall.rows_needed) +
         "; this one is " + std::to_string(shortfall.columns) + "x" +
         std::to_string(shortfall.rows) +
         ". Make it larger to go on. Until then keys only ring the bell; Ctrl-C ends tapefront.";
}

}  // namespace

Presentation ProgramPresentation() {
  Presentation presentation;
  // The box with the focus, the drive marker, the closing screen's banner and frame.
  for (const int color : {kFocusColor, kMarkerColor, kClosingBannerColor, kClosingFrameColor})
    presentation.emphasised[color] = true;
  presentation.size_notice = SizeNotice;
  return presentation;
}

}  // namespace tapefront
