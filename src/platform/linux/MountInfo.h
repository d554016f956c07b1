// The kernel's mount table (/proc/self/mountinfo) as plain records, and the decisions the
// platform layer takes from it. Pure functions over text, so tests can feed a fixed table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct MountEntry {
  int64_t MountId = 0;
  std::string Device;      // "major:minor"
  std::string Root;        // the part of the file system that is mounted; "/" for all of it
  std::string MountPoint;  // unescaped bytes
  std::string FsType;      // "ext4", "fuseblk", "fuse.sshfs", ...
  std::string Source;      // "/dev/sda1", "server:/export", "tmpfs", ...
};

// One record per well-formed line, in the table's order; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view Text);

// Undoes the kernel's octal escapes (\040 space, \011 tab, \012 newline, \134 backslash).
std::string UnescapeMountField(std::string_view Field);

// Whether a mount is a volume the user would pick to scan: disk-backed or network file
// systems, not the kernel's virtual ones nor memory-backed ones.
bool IsUserVolume(const MountEntry& Entry);

// "/" first, then the other volumes' mount points in byte order, each ending with '/',
// without duplicates.
std::vector<std::string> DriveRootsFrom(const std::vector<MountEntry>& Table);

// The mount that holds a path: the entry with MountId when it is known (> 0 and present),
// else the last entry whose mount point is the longest prefix of RealPath. Null if none.
const MountEntry* FindMount(const std::vector<MountEntry>& Table, int64_t MountId,
                            std::string_view RealPath);

// The name reported for a mount's file system: its type, with the NTFS drivers named "NTFS".
// UdevFsType is what udev recorded for the mount's block device (ID_FS_TYPE), empty if unknown;
// it tells ntfs-3g apart from other drivers that mount as "fuseblk".
std::string FileSystemName(const MountEntry& Entry, std::string_view UdevFsType);

// ID_FS_TYPE from a udev database record ("E:ID_FS_TYPE=ntfs" lines); empty if absent.
std::string UdevFsTypeFrom(std::string_view UdevRecord);

}  // namespace qm
