#include "tape/archive/tape_index.h"

namespace tapefront::tape::archive {

TapeIndex IndexTape(ByteSource& source, const MemberVisitor& visit) {
  (void)source;
  (void)visit;
  return {};
}

}  // namespace tapefront::tape::archive
