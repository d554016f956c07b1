#include "MountInfo.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace qm {

namespace {

std::vector<std::string_view> SplitFields(std::string_view Line) {
  std::vector<std::string_view> Fields;
  size_t Pos = 0;
  while (Pos < Line.size()) {
    size_t End = Line.find(' ', Pos);
    if (End == std::string_view::npos) End = Line.size();
    if (End > Pos) Fields.push_back(Line.substr(Pos, End - Pos));
    Pos = End + 1;
  }
  return Fields;
}

bool IsOctal(char C) {
  return C >= '0' && C <= '7';
}

// Types that are no volume a user scans: the kernel's views, memory-backed stores, images of
// packages (snaps) and the desktop's helper file systems.
constexpr std::array<std::string_view, 35> kVirtualTypes = {
    "autofs",     "binfmt_misc",     "bpf",        "cgroup",      "cgroup2",
    "configfs",   "debugfs",         "devfs",      "devpts",      "devtmpfs",
    "efivarfs",   "fuse.gvfsd-fuse", "fuse.lxcfs", "fuse.portal", "fuse.snapfuse",
    "fusectl",    "hugetlbfs",       "mqueue",     "nfsd",        "nsfs",
    "overlay",    "pipefs",          "proc",       "pstore",      "ramfs",
    "rpc_pipefs", "securityfs",      "selinuxfs",  "sockfs",      "squashfs",
    "sysfs",      "tmpfs",           "tracefs",    "zonefs",      "fuse.xdg-document-portal"};

bool StartsWith(std::string_view S, std::string_view Prefix) {
  return S.substr(0, Prefix.size()) == Prefix;
}

}  // namespace

std::string UnescapeMountField(std::string_view Field) {
  std::string Out;
  Out.reserve(Field.size());
  for (size_t I = 0; I < Field.size(); ++I) {
    if (Field[I] == '\\' && I + 3 < Field.size() && IsOctal(Field[I + 1]) &&
        IsOctal(Field[I + 2]) && IsOctal(Field[I + 3])) {
      const int Value = (Field[I + 1] - '0') * 64 + (Field[I + 2] - '0') * 8 + (Field[I + 3] - '0');
      Out.push_back(static_cast<char>(Value & 0xFF));
      I += 3;
    } else {
      Out.push_back(Field[I]);
    }
  }
  return Out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view Text) {
  std::vector<MountEntry> Table;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string_view::npos) End = Text.size();
    const std::vector<std::string_view> F = SplitFields(Text.substr(Pos, End - Pos));
    Pos = End + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    if (F.size() < 9) continue;
    const auto Dash = std::find(F.begin() + 6, F.end(), std::string_view("-"));
    if (Dash == F.end() || F.end() - Dash < 3) continue;
    MountEntry E;
    const auto [Ptr, Ec] = std::from_chars(F[0].data(), F[0].data() + F[0].size(), E.MountId);
    if (Ec != std::errc() || Ptr != F[0].data() + F[0].size()) continue;
    E.Device = std::string(F[2]);
    E.Root = UnescapeMountField(F[3]);
    E.MountPoint = UnescapeMountField(F[4]);
    E.FsType = UnescapeMountField(*(Dash + 1));
    E.Source = UnescapeMountField(*(Dash + 2));
    Table.push_back(std::move(E));
  }
  return Table;
}

bool IsUserVolume(const MountEntry& Entry) {
  if (std::find(kVirtualTypes.begin(), kVirtualTypes.end(), Entry.FsType) != kVirtualTypes.end())
    return false;
  // A bind mount of a part of a file system (a container's /etc/hosts, say) is no volume of
  // its own; btrfs mounts its subvolumes the same way, and those are.
  return Entry.Root == "/" || Entry.FsType == "btrfs";
}

std::vector<std::string> DriveRootsFrom(const std::vector<MountEntry>& Table) {
  std::vector<std::string> Others;
  for (const MountEntry& E : Table) {
    if (E.MountPoint.empty() || E.MountPoint[0] != '/' || !IsUserVolume(E)) continue;
    std::string Root = E.MountPoint;
    if (Root.back() != '/') Root.push_back('/');
    if (Root != "/") Others.push_back(std::move(Root));
  }
  std::sort(Others.begin(), Others.end());
  Others.erase(std::unique(Others.begin(), Others.end()), Others.end());
  std::vector<std::string> Roots{"/"};
  Roots.insert(Roots.end(), Others.begin(), Others.end());
  return Roots;
}

const MountEntry* FindMount(const std::vector<MountEntry>& Table, int64_t MountId,
                            std::string_view RealPath) {
  if (MountId > 0) {
    for (auto It = Table.rbegin(); It != Table.rend(); ++It)
      if (It->MountId == MountId) return &*It;
  }
  const MountEntry* Best = nullptr;
  for (const MountEntry& E : Table) {
    const std::string_view Mp = E.MountPoint;
    const bool Holds =
        Mp == "/" || RealPath == Mp ||
        (StartsWith(RealPath, Mp) && RealPath.size() > Mp.size() && RealPath[Mp.size()] == '/');
    // A later mount over the same point hides the earlier one, hence ">=".
    if (Holds && (Best == nullptr || Mp.size() >= Best->MountPoint.size())) Best = &E;
  }
  return Best;
}

std::string FileSystemName(const MountEntry& Entry, std::string_view UdevFsType) {
  const std::string_view Type = Entry.FsType;
  if (Type == "ntfs" || Type == "ntfs3") return "NTFS";
  // FUSE drivers that name themselves: "fuseblk.ntfs-3g", "fuse.ntfs-3g".
  for (std::string_view Prefix : {"fuseblk.", "fuse."}) {
    if (StartsWith(Type, Prefix) && StartsWith(Type.substr(Prefix.size()), "ntfs")) return "NTFS";
  }
  if (Type == "fuseblk") {
    // Plain "fuseblk" hides the driver. ntfs-3g is by far its most common user, so without
    // udev's word for the device it is taken as NTFS.
    if (UdevFsType.empty() || UdevFsType == "ntfs" || UdevFsType == "ntfs3") return "NTFS";
    return std::string(UdevFsType);
  }
  return std::string(Type);
}

std::string UdevFsTypeFrom(std::string_view UdevRecord) {
  constexpr std::string_view Key = "E:ID_FS_TYPE=";
  size_t Pos = 0;
  while (Pos < UdevRecord.size()) {
    size_t End = UdevRecord.find('\n', Pos);
    if (End == std::string_view::npos) End = UdevRecord.size();
    const std::string_view Line = UdevRecord.substr(Pos, End - Pos);
    if (StartsWith(Line, Key)) return std::string(Line.substr(Key.size()));
    Pos = End + 1;
  }
  return {};
}

}  // namespace qm
