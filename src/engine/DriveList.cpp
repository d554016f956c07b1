/*
 * Appends the platform's drive roots to the caller's list, moving the strings; what the list held
 * stays.
 */
#include "DoSearchU.h"
#include "Platform.h"

void GetDriveList(std::vector<std::string>& Strings) {
  std::vector<std::string> Roots = qm::DriveRoots();
  Strings.insert(Strings.end(), std::make_move_iterator(Roots.begin()),
                 std::make_move_iterator(Roots.end()));
}
