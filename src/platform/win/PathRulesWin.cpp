#include "PathRulesWin.h"

#include "Win32.h"

namespace qm::win {
namespace {

// UTF-8, the program's own code page, has no lead bytes in this sense: no byte of a character
// after its first is ever a backslash or colon.
bool IsLead(char C, unsigned CodePage) {
  return CodePage != CP_UTF8 && IsDBCSLeadByteEx(CodePage, static_cast<BYTE>(C)) != FALSE;
}

// Calls Visit(position) for the first byte of every character of S, in order, until it returns
// false.
template <typename Fn>
void ForEachCharStart(std::string_view S, unsigned CodePage, Fn Visit) {
  std::size_t I = 0;
  while (I < S.size()) {
    if (!Visit(I)) return;
    I += (IsLead(S[I], CodePage) && I + 1 < S.size()) ? 2 : 1;
  }
}

}  // namespace

bool IsTrailByteAt(std::string_view S, std::size_t I, unsigned CodePage) {
  if (I >= S.size()) return false;
  bool Trail = true;
  ForEachCharStart(S, CodePage, [&](std::size_t Pos) {
    if (Pos == I) Trail = false;
    return Pos < I;
  });
  return Trail;
}

bool EndsWithBackslash(std::string_view S, unsigned CodePage) {
  return !S.empty() && S.back() == '\\' && !IsTrailByteAt(S, S.size() - 1, CodePage);
}

std::size_t LastDelimiterPos(std::string_view S, unsigned CodePage) {
  std::size_t Last = std::string_view::npos;
  ForEachCharStart(S, CodePage, [&](std::size_t Pos) {
    if (S[Pos] == '\\' || S[Pos] == ':') Last = Pos;
    return true;
  });
  return Last;
}

std::string VolumeRoot(std::string_view Path, unsigned CodePage) {
  std::string_view Drive;
  if (Path.size() >= 2 && Path[1] == ':' && !IsTrailByteAt(Path, 1, CodePage)) {
    Drive = Path.substr(0, 2);
  } else if (Path.size() >= 2 && Path[0] == '\\' && Path[1] == '\\') {
    // "\\server\share": ends before the backslash that follows the share name, if any.
    std::size_t End = Path.size();
    int Seen = 0;
    ForEachCharStart(Path.substr(2), CodePage, [&](std::size_t Pos) {
      if (Path[Pos + 2] == '\\' && ++Seen == 2) {
        End = Pos + 2;
        return false;
      }
      return true;
    });
    Drive = Path.substr(0, End);
  }
  return std::string(Drive) + '\\';
}

std::string TrimSysMessage(std::string_view Text) {
  while (!Text.empty()) {
    const auto C = static_cast<unsigned char>(Text.back());
    if (C > ' ' && C != '.' && C != 0x7F) break;
    Text.remove_suffix(1);
  }
  return std::string(Text);
}

}  // namespace qm::win
