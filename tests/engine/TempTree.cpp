/*
 * Builds throwaway directory trees on disk: construction makes a uniquely named root, and entries
 * are then created at paths relative to it, with their full paths returned. Parents are not
 * created on the way, so a directory has to be made before its contents. A failed creation throws
 * std::runtime_error, while errors during the final removal are ignored.
 */
#include "TempTree.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <cstdio>
#include <stdexcept>

namespace {

void Check(bool Ok, const std::string& What) {
  if (!Ok) throw std::runtime_error(What + " failed");
}

int RemoveOne(const char* Path, const struct stat*, int, struct FTW*) {
  return std::remove(Path);
}

}  // namespace

TempTree::TempTree() : TempTree("/tmp") {}

TempTree::TempTree(const std::string& Base) {
  std::string Pattern = Base + "/qm-engine-XXXXXX";
  // mkdtemp replaces the X's in place, so Pattern holds the real name afterwards.
  Check(mkdtemp(Pattern.data()) != nullptr, "mkdtemp");
  Root_ = Pattern + "/";
}

std::unique_ptr<TempTree> TempTree::ForHugeFiles() {
  const char* const Base = "/dev/shm";
  struct statfs Fs {};
  if (statfs(Base, &Fs) != 0 || Fs.f_type != TMPFS_MAGIC || access(Base, W_OK) != 0) return nullptr;
  return std::make_unique<TempTree>(Base);
}

// FTW_DEPTH visits contents before their directory, which std::remove can delete only once empty.
TempTree::~TempTree() {
  // Few descriptors and no link following, so deep trees and odd names are removed too.
  nftw(Root_.c_str(), RemoveOne, 8, FTW_DEPTH | FTW_PHYS);
}

std::string TempTree::Dir(const std::string& Rel) const {
  const std::string Path = Root_ + Rel;
  Check(mkdir(Path.c_str(), 0755) == 0, "mkdir " + Path);
  return Path + "/";
}

std::string TempTree::File(const std::string& Rel, int64_t Length) const {
  const std::string Path = Root_ + Rel;
  const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(Fd >= 0, "create " + Path);
  const bool Ok = ftruncate(Fd, static_cast<off_t>(Length)) == 0;
  // Closed before the check, because a throw would otherwise leak the descriptor.
  close(Fd);
  Check(Ok, "ftruncate " + Path);
  return Path;
}

std::string TempTree::Symlink(const std::string& Target, const std::string& Rel) const {
  const std::string Path = Root_ + Rel;
  Check(symlink(Target.c_str(), Path.c_str()) == 0, "symlink " + Path);
  return Path;
}
