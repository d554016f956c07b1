// qm_bare_walk: the least a scan can cost on this machine, for the comparison table. Threads
// share a stack of directories; each directory is read with getdents64 and every other entry
// measured with one statx, as the scanner's own lister does, but nothing is kept, nothing is
// ordered and nobody waits for anybody. No scan of the program can be faster than this.
//
//   qm_bare_walk [--threads N] PATH
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class Walk {
 public:
  explicit Walk(std::string Root) { Stack_.push_back(std::move(Root)); }

  void Work() {
    std::vector<char> Buf(32 * 1024);
    std::vector<std::string> Subdirs;
    long Measured = 0;
    for (;;) {
      std::string Dir;
      {
        std::unique_lock Lock(M_);
        Cv_.wait(Lock, [this] { return !Stack_.empty() || Busy_ == 0; });
        if (Stack_.empty()) break;
        Dir = std::move(Stack_.back());
        Stack_.pop_back();
        ++Busy_;
      }
      Subdirs.clear();
      const int Fd = open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      for (long N = 0; Fd >= 0 && (N = getdents64(Fd, Buf.data(), Buf.size())) > 0;) {
        for (long Off = 0; Off < N;) {
          const auto* D = reinterpret_cast<const dirent64*>(Buf.data() + Off);
          Off += D->d_reclen;
          if (std::strcmp(D->d_name, ".") == 0 || std::strcmp(D->d_name, "..") == 0) continue;
          if (D->d_type == DT_DIR) {
            Subdirs.push_back(Dir + "/" + D->d_name);
          } else {
            struct statx Stx;
            statx(Fd, D->d_name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                  STATX_TYPE | STATX_MODE | STATX_SIZE, &Stx);
            ++Measured;
          }
        }
      }
      if (Fd >= 0) close(Fd);
      {
        std::lock_guard Lock(M_);
        for (std::string& S : Subdirs) Stack_.push_back(std::move(S));
        --Busy_;
      }
      Cv_.notify_all();
    }
    std::lock_guard Lock(M_);
    Files_ += Measured;
  }

  long Files() const { return Files_; }

 private:
  std::mutex M_;
  std::condition_variable Cv_;
  std::vector<std::string> Stack_;
  int Busy_ = 0;
  long Files_ = 0;
};

}  // namespace

int main(int Argc, char** Argv) {
  unsigned Threads = std::thread::hardware_concurrency();
  const char* Path = nullptr;
  for (int I = 1; I < Argc; ++I) {
    if (std::strcmp(Argv[I], "--threads") == 0 && I + 1 < Argc) {
      Threads = static_cast<unsigned>(std::stoul(Argv[++I]));
    } else {
      Path = Argv[I];
    }
  }
  if (Path == nullptr || Threads == 0) {
    std::fprintf(stderr, "usage: qm_bare_walk [--threads N] PATH\n");
    return 2;
  }
  Walk W(Path);
  std::vector<std::thread> Pool;
  for (unsigned K = 0; K < Threads; ++K) Pool.emplace_back([&W] { W.Work(); });
  for (std::thread& T : Pool) T.join();
  std::printf("%ld files\n", W.Files());
  return 0;
}
