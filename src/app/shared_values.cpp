// Storage of the shared values; the start-up gives them their first values.
#include "app/shared_values.h"

namespace tapefront {

bool DrawOnly = true;
std::string CurrentBox;
std::string DriveSpec = "A:";
std::string VolumeLabel;

}  // namespace tapefront
