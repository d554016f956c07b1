// Deleting and trashing entries of a scanned tree on Linux, with the way of opening directories
// chosen, for the tests of this layer.
#pragma once

#include <string>
#include <string_view>

#include "Platform.h"

namespace qm {

// As DeletePermanently and MoveToTrash; RelativeOpens false opens one component at a time with
// O_NOFOLLOW and compares mounts, as on kernels without openat2 (see ScanRoot).
TRemoveOutcome DeletePermanently(const std::string& RootPath, const std::string& EntryPath,
                                 const TRemoveExpect& Expect, bool RelativeOpens);
TRemoveOutcome MoveToTrash(const std::string& RootPath, const std::string& EntryPath,
                           const TRemoveExpect& Expect, bool RelativeOpens);

// A path as a trash info file records it: bytes outside the unreserved URL characters and '/'
// as %XX, whatever their encoding.
std::string TrashInfoPath(std::string_view Path);

}  // namespace qm
