/*
 * Splits the path below Root into names by text alone, without looking at the disk.
 */
#include "EntryBelow.h"

namespace qm {

std::optional<std::vector<std::string_view>> NamesBelow(std::string_view Root,
                                                        std::string_view Entry, char Delim,
                                                        std::string_view Forbidden) {
  if (Root.empty()) return std::nullopt;
  // A Root of "/" becomes empty, and "/a" then still has its delimiter at index 0.
  if (Root.back() == Delim) Root.remove_suffix(1);
  // Without the delimiter test "/a/bcd" would count as below "/a/b".
  if (!Entry.starts_with(Root) || Entry.size() <= Root.size() + 1 || Entry[Root.size()] != Delim)
    return std::nullopt;
  std::string_view Rel = Entry.substr(Root.size() + 1);
  // Only one goes: "a//" leaves "a/", whose last name is empty and refused.
  if (Rel.ends_with(Delim)) Rel.remove_suffix(1);
  std::vector<std::string_view> Names;
  for (size_t Pos = 0;;) {
    const size_t Next = Rel.find(Delim, Pos);
    const std::string_view Name = Rel.substr(Pos, Next - Pos);
    if (Name.empty() || Name == "." || Name == ".." ||
        Name.find_first_of(Forbidden) != std::string_view::npos)
      return std::nullopt;
    Names.push_back(Name);
    if (Next == std::string_view::npos) return Names;
    Pos = Next + 1;
  }
}

}  // namespace qm
