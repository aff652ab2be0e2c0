// ReadKey waits inside the console's key read instead of polling, so a waiting program is idle.
#include "app/key_reading.h"

#include "console/console.h"

namespace tapefront {

void ReadKey(std::string& KeyText, int& ScanCode) {
  KeyText.clear();
  ScanCode = -1;
  KeyText = WaitKey();
  if (KeyText.size() > 1) ScanCode = static_cast<unsigned char>(KeyText[1]);
}

}  // namespace tapefront
