// The prefetching lister against the plain one on real trees: the scanner must see the same
// listings in the same order, whatever the workers do, and nothing may outlive a scan.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "DirReader.h"
#include "Platform.h"
#include "ScanHelpers.h"
#include "TempTree.h"

namespace {

// What the scanner was handed, in order: each Open's path, then its entries and its end code.
struct Recording {
  std::vector<std::string> Events;
};

class RecordingListing final : public qm::DirListing {
 public:
  RecordingListing(std::unique_ptr<qm::DirListing> Inner, Recording& Rec)
      : Inner_(std::move(Inner)), Rec_(Rec) {}
  int32_t Next(qm::DirEntry& Entry) override {
    const int32_t Code = Inner_->Next(Entry);
    if (Code != 0)
      Rec_.Events.push_back("end " + std::to_string(Code));
    else
      Rec_.Events.push_back(std::string(Entry.Name) + (Entry.IsDir ? " dir" : " file ") +
                            (Entry.IsDir ? "" : std::to_string(Entry.Length)));
    return Code;
  }

 private:
  std::unique_ptr<qm::DirListing> Inner_;
  Recording& Rec_;
};

class RecordingSession final : public qm::DirScanSession {
 public:
  RecordingSession(std::unique_ptr<qm::DirScanSession> Inner, Recording& Rec)
      : Inner_(std::move(Inner)), Rec_(Rec) {}
  std::unique_ptr<qm::DirListing> Open(const std::string& DirPath) override {
    Rec_.Events.push_back("open " + DirPath);
    return std::make_unique<RecordingListing>(Inner_->Open(DirPath), Rec_);
  }

 private:
  std::unique_ptr<qm::DirScanSession> Inner_;
  Recording& Rec_;
};

class RecordingLister final : public qm::DirLister {
 public:
  explicit RecordingLister(std::shared_ptr<qm::DirLister> Inner) : Inner_(std::move(Inner)) {}
  std::unique_ptr<qm::DirScanSession> BeginScan(const std::string& RootPath) override {
    return std::make_unique<RecordingSession>(Inner_->BeginScan(RootPath), Rec);
  }
  Recording Rec;

 private:
  std::shared_ptr<qm::DirLister> Inner_;
};

struct ScanOutcome {
  TAllfilesArr Files, Errors;
  int64_t FileCount = 0, DirCount = 0, TotalSize = 0;
  std::vector<std::string> Events;
};

ScanOutcome ScanWith(const std::string& Root, std::shared_ptr<qm::DirLister> Lister) {
  auto Rec = std::make_shared<RecordingLister>(std::move(Lister));
  TSearchedDrive Drive;
  Drive.Lister = Rec;
  ScanOutcome O;
  O.Files = Drive.Search(Root, 200, {}, Volume(4096, "ext4"));
  O.Errors = Drive.Errors;
  O.FileCount = Drive.FileCount;
  O.DirCount = Drive.DirCount;
  O.TotalSize = Drive.TotalSize;
  O.Events = std::move(Rec->Rec.Events);
  return O;
}

void ExpectSame(const ScanOutcome& Plain, const ScanOutcome& Fast) {
  EXPECT_EQ(Fast.Events, Plain.Events);
  EXPECT_EQ(Fast.Files, Plain.Files);
  EXPECT_EQ(Fast.Errors, Plain.Errors);
  EXPECT_EQ(Fast.FileCount, Plain.FileCount);
  EXPECT_EQ(Fast.DirCount, Plain.DirCount);
  EXPECT_EQ(Fast.TotalSize, Plain.TotalSize);
}

// A tree with breadth, depth, empty directories, links, odd names and one large directory.
void FillTree(const TempTree& T) {
  T.File("top", 5000);
  T.File("odd \n\x01\xff name", 3);
  T.Dir("empty");
  T.Dir("big");
  for (int K = 0; K < 600; ++K) T.File("big/f" + std::to_string(K), K * 37);
  std::string Chain = "chain";
  T.Dir(Chain);
  for (int Depth = 0; Depth < 40; ++Depth) {
    T.File(Chain + "/f", Depth * 1000 + 1);
    Chain += "/c" + std::to_string(Depth % 3);
    T.Dir(Chain);
  }
  for (int A = 0; A < 12; ++A) {
    const std::string Da = "w" + std::to_string(A);
    T.Dir(Da);
    for (int B = 0; B < 6; ++B) {
      const std::string Db = Da + "/x" + std::to_string(B);
      T.Dir(Db);
      for (int F = 0; F < 7; ++F) T.File(Db + "/g" + std::to_string(F), A * 4096 + B * 10 + F);
    }
  }
  T.Symlink("big", "link-to-big");
  T.Symlink("/nowhere", "dangling");
}

struct Variant {
  const char* Name;
  unsigned Threads;
  size_t ReadAhead;
};

// Several pool sizes, and a read-ahead bound so small that the walk reads most directories
// itself while workers are held back.
const Variant kVariants[] = {{"default", 0, 0}, {"one", 1, 0}, {"eight", 8, 0}, {"tiny", 3, 1}};

TEST(PrefetchTest, SameListingsInTheSameOrderAsThePlainLister) {
  TempTree T;
  FillTree(T);
  const ScanOutcome Plain = ScanWith(T.Root(), qm::PlainDirLister());
  ASSERT_GT(Plain.DirCount, 100);
  for (const Variant& V : kVariants) {
    SCOPED_TRACE(V.Name);
    ExpectSame(Plain, ScanWith(T.Root(), qm::MakePrefetchLister(V.Threads, {}, V.ReadAhead)));
  }
  EXPECT_EQ(qm::LivePrefetchWorkers(), 0);
}

// Directories that vanish just before they are opened, and one the seam says cannot be read:
// both listers record them alike and go on.
TEST(PrefetchTest, VanishedAndUnreadableDirectoriesAreSkippedAlike) {
  TempTree T;
  FillTree(T);
  T.Dir("w3/x2/gone");
  T.File("w3/x2/gone/lost", 10);
  T.Dir("w5/locked");
  T.File("w5/locked/secret", 10);
  const std::string Gone = T.Root() + "w3/x2/gone/";
  const std::string Locked = T.Root() + "w5/locked/";
  auto Hook = [&](const std::string& Dir) -> int32_t {
    if (Dir == Gone) {
      unlink((Gone + "lost").c_str());
      rmdir(Gone.c_str());
    }
    return Dir == Locked ? EACCES : 0;
  };
  auto Rebuild = [&] {
    mkdir(Gone.c_str(), 0755);
    T.File("w3/x2/gone/lost", 10);
  };
  const ScanOutcome Plain = ScanWith(T.Root(), qm::MakePlainLister(Hook));
  EXPECT_THAT(Plain.Errors, testing::UnorderedElementsAre(TAllfilesRec{Gone, ENOENT, 0},
                                                          TAllfilesRec{Locked, EACCES, 0}));
  for (const Variant& V : kVariants) {
    SCOPED_TRACE(V.Name);
    Rebuild();
    ExpectSame(Plain, ScanWith(T.Root(), qm::MakePrefetchLister(V.Threads, Hook, V.ReadAhead)));
  }
}

// Tells the test which directory the walk is opening, for hooks that run on the walk's thread.
class OpeningLister final : public qm::DirLister {
 public:
  OpeningLister(std::shared_ptr<qm::DirLister> Inner, std::string& Opening)
      : Inner_(std::move(Inner)), Opening_(Opening) {}
  std::unique_ptr<qm::DirScanSession> BeginScan(const std::string& RootPath) override {
    class Session final : public qm::DirScanSession {
     public:
      Session(std::unique_ptr<qm::DirScanSession> Inner, std::string& Opening)
          : Inner_(std::move(Inner)), Opening_(Opening) {}
      std::unique_ptr<qm::DirListing> Open(const std::string& DirPath) override {
        Opening_ = DirPath;
        return Inner_->Open(DirPath);
      }

     private:
      std::unique_ptr<qm::DirScanSession> Inner_;
      std::string& Opening_;
    };
    return std::make_unique<Session>(Inner_->BeginScan(RootPath), Opening_);
  }

 private:
  std::shared_ptr<qm::DirLister> Inner_;
  std::string& Opening_;
};

// While the one worker is slow, the walk does not sleep until it is done: it reads the
// directories that come next itself, and still hands out everything in the plain order.
TEST(PrefetchTest, WalkReadsAheadItselfWhileTheWorkerIsSlow) {
  TempTree T;
  FillTree(T);
  const std::thread::id Walk = std::this_thread::get_id();
  std::string Opening;
  int ReadAhead = 0;  // touched on the walk's thread only
  auto Hook = [&](const std::string& Dir) -> int32_t {
    if (std::this_thread::get_id() != Walk) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else if (Dir != Opening) {
      ++ReadAhead;
    }
    return 0;
  };
  const ScanOutcome Plain = ScanWith(T.Root(), qm::PlainDirLister());
  ExpectSame(Plain, ScanWith(T.Root(), std::make_shared<OpeningLister>(
                                           qm::MakePrefetchLister(1, Hook), Opening)));
  EXPECT_GT(ReadAhead, 0);
}

TEST(PrefetchTest, CancelInTheMiddleStopsEveryWorker) {
  TempTree T;
  FillTree(T);
  for (const Variant& V : kVariants) {
    SCOPED_TRACE(V.Name);
    TSearchedDrive Drive;
    Drive.Lister = qm::MakePrefetchLister(V.Threads, {}, V.ReadAhead);
    uint32_t Clock = 0;
    Drive.TickCount = [&Clock] { return ++Clock; };
    int Calls = 0;
    const TAllfilesArr Result = Drive.Search(
        T.Root(), 0,
        [&](TSearchedDrive& Sender) {
          if (++Calls == 200) Sender.Cancel();
        },
        Volume(4096, "ext4"));
    EXPECT_TRUE(Result.empty());
    EXPECT_EQ(Calls, 200);
    EXPECT_GT(Drive.DirCount, 1);
    EXPECT_EQ(qm::LivePrefetchWorkers(), 0);
  }
}

// Makes a chain of directories with long names below Root, relative to each parent's descriptor
// (the full paths outgrow what the system accepts), and removes it again.
class LongChain {
 public:
  LongChain(const std::string& Root, int Levels) : Name_(200, 'n') {
    int Fd = open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Fds_.push_back(Fd);
    for (int K = 0; K < Levels; ++K) {
      EXPECT_EQ(mkdirat(Fd, Name_.c_str(), 0755), 0);
      Fd = openat(Fd, Name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      EXPECT_GE(Fd, 0);
      Fds_.push_back(Fd);
      const int F = openat(Fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      close(F);
    }
  }
  ~LongChain() {
    for (size_t K = Fds_.size(); K-- > 0;) {
      unlinkat(Fds_[K], "file", 0);
      if (K + 1 < Fds_.size()) unlinkat(Fds_[K], Name_.c_str(), AT_REMOVEDIR);
      close(Fds_[K]);
    }
  }
  LongChain(const LongChain&) = delete;
  LongChain& operator=(const LongChain&) = delete;
  const std::string& Name() const { return Name_; }

 private:
  std::string Name_;
  std::vector<int> Fds_;
};

TEST(PrefetchTest, PathsPastTheSystemLimitAreSkippedAndTheScanGoesOn) {
  TempTree T;
  T.Dir("a");
  T.File("z-after", 100);
  const LongChain Chain(T.Root() + "a", 25);
  // The first directory whose path (with its separator) reaches PATH_MAX cannot be opened.
  std::string Path = T.Root() + "a/";
  while (Path.size() <= PATH_MAX) Path += Chain.Name() + "/";
  const ScanOutcome Plain = ScanWith(T.Root(), qm::PlainDirLister());
  ASSERT_EQ(Plain.Errors, (TAllfilesArr{{Path, ENAMETOOLONG, 0}}));
  EXPECT_NE(std::find_if(Plain.Files.begin(), Plain.Files.end(),
                         [&](const TAllfilesRec& R) { return R.Path == T.Root() + "z-after"; }),
            Plain.Files.end());
  for (const Variant& V : kVariants) {
    SCOPED_TRACE(V.Name);
    ExpectSame(Plain, ScanWith(T.Root(), qm::MakePrefetchLister(V.Threads, {}, V.ReadAhead)));
  }
}

// A thousand levels under a descriptor limit only a little above what is open already: each
// reader holds one descriptor at a time, never one per level.
TEST(PrefetchTest, DeepTreeScansUnderALowDescriptorLimit) {
  TempTree T;
  std::string Chain = "d";
  T.Dir(Chain);
  for (int K = 0; K < 1000; ++K) {
    T.File(Chain + "/f", K);
    Chain += "/d";
    T.Dir(Chain);
  }
  rlimit Old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &Old), 0);
  const int Lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(Lowest);
  constexpr unsigned kThreads = 3;
  rlimit Low = Old;
  Low.rlim_cur = static_cast<rlim_t>(Lowest) + kThreads + 2;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &Low), 0);
  const ScanOutcome Fast = ScanWith(T.Root(), qm::MakePrefetchLister(kThreads, {}));
  const ScanOutcome Plain = ScanWith(T.Root(), qm::PlainDirLister());
  setrlimit(RLIMIT_NOFILE, &Old);
  EXPECT_TRUE(Fast.Errors.empty());
  EXPECT_EQ(Fast.DirCount, 1002);
  ExpectSame(Plain, Fast);
}

// With descriptors for the walk alone, workers that get none hand their directories back and
// the walk reads everything itself: nothing is reported unreadable that the plain lister reads.
TEST(PrefetchTest, WorkersShortOfDescriptorsLeaveTheReadingToTheWalk) {
  TempTree T;
  FillTree(T);
  // Scanned once with descriptors to spare: the sanitizers' first look at each class wants some.
  const ScanOutcome Plain = ScanWith(T.Root(), qm::PlainDirLister());
  ExpectSame(Plain, ScanWith(T.Root(), qm::MakePrefetchLister(8, {})));
  rlimit Old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &Old), 0);
  const int Lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(Lowest);
  rlimit Low = Old;
  Low.rlim_cur = static_cast<rlim_t>(Lowest) + 2;  // the root's and one directory's
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &Low), 0);
  const ScanOutcome PlainLow = ScanWith(T.Root(), qm::PlainDirLister());
  const ScanOutcome Fast = ScanWith(T.Root(), qm::MakePrefetchLister(8, {}));
  const ScanOutcome Adaptive = ScanWith(T.Root(), qm::MakePrefetchLister(0, {}));
  setrlimit(RLIMIT_NOFILE, &Old);
  EXPECT_TRUE(Plain.Errors.empty());
  ExpectSame(Plain, PlainLow);
  ExpectSame(Plain, Fast);
  ExpectSame(Plain, Adaptive);
  EXPECT_EQ(qm::LivePrefetchWorkers(), 0);
}

}  // namespace
