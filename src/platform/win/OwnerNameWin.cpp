#include "Platform.h"

namespace qm {

// Windows names owners by security identifiers, which a listing does not give: a result made
// here has no owners, and a saved scan's user numbers are another system's.
std::string OwnerName(uint32_t /*Uid*/) {
  return {};
}

}  // namespace qm
