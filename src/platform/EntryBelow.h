// Where an entry of a scan lies below the scanned directory, by one rule on every system.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qm {

// The names that lead from Root (with or without the separator Delim at its end) down to Entry
// (its own trailing separator ignored), when Entry lies strictly below Root and every name is
// plain: not empty, not "." or "..", and without any byte of Forbidden. Nothing otherwise. The
// names point into Entry.
std::optional<std::vector<std::string_view>> NamesBelow(std::string_view Root,
                                                        std::string_view Entry, char Delim,
                                                        std::string_view Forbidden = {});

}  // namespace qm
