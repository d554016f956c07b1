// A temporary directory tree on the real file system, removed with everything in it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TempTree {
 public:
  TempTree();
  // The same under Base instead of /tmp.
  explicit TempTree(const std::string& Base);
  // A tree on a file system that takes every length up to 2^63 - 1 (tmpfs, at /dev/shm), for
  // sums beyond 64 bits from a handful of sparse files; null where there is none.
  static std::unique_ptr<TempTree> ForHugeFiles();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The tree's root, ending with '/'.
  const std::string& Root() const { return Root_; }
  // Creates a directory (parents must exist); Rel is relative to the root. Returns its path with
  // '/'.
  std::string Dir(const std::string& Rel) const;
  // Creates a file of the given length without writing its data (sparse).
  std::string File(const std::string& Rel, int64_t Length) const;
  std::string Symlink(const std::string& Target, const std::string& Rel) const;
  // Another hard link, Rel, to the existing file Target (a full path, possibly outside).
  std::string HardLink(const std::string& Target, const std::string& Rel) const;
  // Creates Levels nested directories named Name below the existing directory Rel, each holding
  // a file "f" of length Level, relative to each parent's descriptor, so the full paths may
  // outgrow PATH_MAX. Returns the deepest directory's path with '/'.
  std::string Chain(const std::string& Rel, const std::string& Name, int Levels) const;
  // Sets the modification time of Rel (the root when empty; a link itself, not what it leads to)
  // to Seconds since 1970.
  void SetMTime(const std::string& Rel, int64_t Seconds) const;
  // The same for every entry of the tree and the root: a change made afterwards then moves the
  // time of what it changes, however fast the test runs.
  void SetAllMTimes(int64_t Seconds) const;
  // The names in the directory Rel (the root when empty), sorted: to see that nothing was left.
  std::vector<std::string> Names(const std::string& Rel = "") const;

 private:
  std::string Root_;
};
