#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Platform.h"

namespace qm {

std::string OwnerName(uint32_t Uid) {
  const long Hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> Buf(Hint > 0 ? static_cast<size_t>(Hint) : 1024);
  passwd Entry{};
  passwd* Found = nullptr;
  for (;;) {
    const int Err = ::getpwuid_r(static_cast<uid_t>(Uid), &Entry, Buf.data(), Buf.size(), &Found);
    // A record larger than the buffer: try again with more room, within reason.
    if (Err == ERANGE && Buf.size() < (size_t{1} << 20)) {
      Buf.resize(Buf.size() * 2);
      continue;
    }
    if (Err != 0 || Found == nullptr || Found->pw_name == nullptr) return {};
    return Found->pw_name;
  }
}

}  // namespace qm
