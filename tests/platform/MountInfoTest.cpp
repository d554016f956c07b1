/*
 * Runs the mount table functions on fixed text, so the results do not depend on the mounts of the
 * machine. ParseMountInfo turns the table into a vector of MountEntry, from which DriveRootsFrom
 * makes the list of drive roots and in which FindMount looks up an id or a path. FileSystemName
 * and UdevFsTypeFrom are checked apart from the table. Some tests use positions in the parsed
 * vector, so a line put into the table shifts the indexes after it.
 */
#include <gtest/gtest.h>

#include "MountInfo.h"

namespace qm {
namespace {

// A desktop's table, trimmed: virtual file systems, a snap, a container-style bind mount of a
// file, btrfs subvolumes, removable media with escaped names, a network share, a volume
// mounted twice at one point and a line the parser must skip.
constexpr std::string_view kTable =
    "22 1 0:21 / /sys rw,nosuid - sysfs sysfs rw\n"
    "23 1 0:22 / /proc rw,nosuid - proc proc rw\n"
    "25 1 0:6 / /dev rw,nosuid shared:2 - devtmpfs udev rw,size=8000k\n"
    "26 25 0:24 / /dev/pts rw - devpts devpts rw,gid=5\n"
    "27 1 0:25 / /run rw shared:5 - tmpfs tmpfs rw,size=1600k\n"
    "28 1 259:2 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,subvol=/@\n"
    "31 22 0:27 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw\n"
    "40 1 259:2 /@home /home rw,relatime shared:30 - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
    "41 1 7:1 / /snap/core/123 ro shared:31 - squashfs /dev/loop1 ro\n"
    "42 1 259:1 / /boot/efi rw shared:32 master:1 - vfat /dev/nvme0n1p1 rw,fmask=0077\n"
    "50 27 8:17 / /media/me/USB\\040Stick rw shared:40 - exfat /dev/sdb1 rw\n"
    "51 27 8:33 / /media/me/tab\\011new\\012back\\134 rw - ntfs3 /dev/sdc1 rw\n"
    "52 1 0:50 / /net/share rw - nfs4 server:/export rw,vers=4.2\n"
    "53 1 259:2 /var/lib/c1/hosts /etc/hosts rw - ext4 /dev/nvme0n1p2 rw\n"
    "54 1 0:51 / /mnt/data rw - ext4 /dev/sdd1 rw\n"
    "55 54 0:52 / /mnt/data rw - xfs /dev/sde1 rw\n"
    "56 1 0:53 / /mnt/\xC3\xA9t\xC3\xA9 rw - ext4 /dev/sdf1 rw\n"
    "57 1 0:54 / /mnt/Zip rw - fuseblk /dev/sdg1 rw,user_id=0\n"
    "58 1 0:55 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
    "garbage line without the separator\n"
    "60 1 0:56 / /mnt/short rw\n"
    "61 1 0:57 / /home/me/.cache/doc rw - fuse.xdg-document-portal portal rw\n";

TEST(MountInfo, ParsesFieldsAndUnescapesNames) {
  const std::vector<MountEntry> T = ParseMountInfo(kTable);
  // The table has 22 lines. ASSERT ends the test on a wrong size, since the indexes below could
  // otherwise read past the end.
  ASSERT_EQ(T.size(), 20u);  // the two malformed lines are skipped
  EXPECT_EQ(T[0].MountId, 22);
  EXPECT_EQ(T[0].MountPoint, "/sys");
  EXPECT_EQ(T[0].FsType, "sysfs");
  EXPECT_EQ(T[2].FsType, "devtmpfs");  // after one optional field
  EXPECT_EQ(T[2].Source, "udev");
  const MountEntry& Home = T[7];
  EXPECT_EQ(Home.MountId, 40);
  EXPECT_EQ(Home.Device, "259:2");
  EXPECT_EQ(Home.Root, "/@home");
  EXPECT_EQ(Home.MountPoint, "/home");
  EXPECT_EQ(Home.FsType, "btrfs");
  EXPECT_EQ(Home.Source, "/dev/nvme0n1p2");
  EXPECT_EQ(T[9].FsType, "vfat");  // after two optional fields
  EXPECT_EQ(T[10].MountPoint, "/media/me/USB Stick");
  EXPECT_EQ(T[11].MountPoint, "/media/me/tab\tnew\nback\\");
  EXPECT_EQ(T[12].Source, "server:/export");
}

TEST(MountInfo, UnescapeKeepsWhatIsNoOctalEscape) {
  EXPECT_EQ(UnescapeMountField("a\\040b"), "a b");
  EXPECT_EQ(UnescapeMountField("\\134\\134"), "\\\\");
  // 8 is no octal digit, so nothing is decoded. The next two inputs end before a third digit, so
  // the length has to be checked before the digits are read.
  EXPECT_EQ(UnescapeMountField("a\\08b"), "a\\08b");
  EXPECT_EQ(UnescapeMountField("end\\04"), "end\\04");
  EXPECT_EQ(UnescapeMountField("\\"), "\\");
}

TEST(MountInfo, DriveRootsAreRootFirstThenVolumesInByteOrder) {
  // /mnt/data is listed once though two entries have it. /home stays with a btrfs subvolume as its
  // Root, while /etc/hosts, whose Root is not "/" either, is left out. Upper case sorts before
  // lower case, so Zip precedes data, and the name that starts with byte C3 follows both.
  const std::vector<std::string> Expected = {
      "/",
      "/boot/efi/",
      "/home/",
      "/media/me/USB Stick/",
      "/media/me/tab\tnew\nback\\/",
      "/mnt/Zip/",
      "/mnt/data/",
      "/mnt/\xC3\xA9t\xC3\xA9/",
      "/net/share/",
  };
  EXPECT_EQ(DriveRootsFrom(ParseMountInfo(kTable)), Expected);
}

TEST(MountInfo, DriveRootsWithoutRootEntryOrOnOverlayStillStartWithRoot) {
  EXPECT_EQ(DriveRootsFrom({}), std::vector<std::string>{"/"});
  const auto Container = ParseMountInfo(
      "500 400 0:60 / / rw - overlay overlay rw,lowerdir=/a\n"
      "501 500 0:61 / /proc rw - proc proc rw\n"
      "502 500 8:1 /srv/data /data rw - ext4 /dev/sda1 rw\n"
      "503 500 8:2 / /scratch/ rw - ext4 /dev/sda2 rw\n");
  // /data is dropped because its ext4 Root is /srv/data. The overlay counts here because it is
  // mounted at "/", and /scratch/ gets no second slash.
  EXPECT_EQ(DriveRootsFrom(Container), (std::vector<std::string>{"/", "/scratch/"}));
}

TEST(MountInfo, FindMountPrefersIdThenLongestWholeComponentPrefix) {
  const std::vector<MountEntry> T = ParseMountInfo(kTable);
  ASSERT_NE(FindMount(T, 42, "/ignored"), nullptr);
  // By path alone this would be the entry at "/", id 28, so the id must have decided.
  EXPECT_EQ(FindMount(T, 42, "/ignored")->MountPoint, "/boot/efi");
  // Unknown id: found by path. "/homework" is not below "/home".
  EXPECT_EQ(FindMount(T, 0, "/home/me/x")->MountId, 40);
  EXPECT_EQ(FindMount(T, 0, "/home")->MountId, 40);
  EXPECT_EQ(FindMount(T, 0, "/homework")->MountId, 28);
  EXPECT_EQ(FindMount(T, 999, "/sys/kernel")->MountId, 22);
  // Two mounts on one point: the later one hides the earlier.
  EXPECT_EQ(FindMount(T, 0, "/mnt/data/f")->FsType, "xfs");
  // An empty table gives null, so a caller has to check the result before using it.
  EXPECT_EQ(FindMount({}, 0, "/x"), nullptr);
}

TEST(MountInfo, FileSystemNameReportsNtfsDriversAsNtfs) {
  struct Case {
    std::string_view Type, Udev, Expected;
  };
  // The type fuseblk does not name the file system, so the type from udev decides; with none
  // given, the result is NTFS.
  const Case Cases[] = {
      {"ext4", "", "ext4"},          {"btrfs", "", "btrfs"},
      {"ntfs", "", "NTFS"},          {"ntfs3", "", "NTFS"},
      {"fuseblk", "", "NTFS"},       {"fuseblk", "ntfs", "NTFS"},
      {"fuseblk", "exfat", "exfat"}, {"fuseblk.ntfs-3g", "", "NTFS"},
      {"fuse.ntfs-3g", "", "NTFS"},  {"fuse.sshfs", "", "fuse.sshfs"},
      {"vfat", "", "vfat"},          {"tmpfs", "", "tmpfs"},
  };
  for (const Case& C : Cases) {
    MountEntry E;
    E.FsType = C.Type;
    EXPECT_EQ(FileSystemName(E, C.Udev), C.Expected) << C.Type << " / " << C.Udev;
  }
}

TEST(MountInfo, UdevRecordGivesFsType) {
  EXPECT_EQ(UdevFsTypeFrom("S:disk/by-uuid/1\nE:ID_FS_UUID=1\nE:ID_FS_TYPE=ntfs\nG:x\n"), "ntfs");
  EXPECT_EQ(UdevFsTypeFrom("E:ID_FS_TYPE=exfat"), "exfat");
  // The key has to match up to its '=': ID_FS_TYPE_OLD begins with the same letters but is another
  // key.
  EXPECT_EQ(UdevFsTypeFrom("E:ID_FS_TYPE_OLD=x\nE:ID_FS_USAGE=filesystem\n"), "");
}

}  // namespace
}  // namespace qm
