// The prefetching lister against the plain one on real trees: the scanner must see the same
// listings in the same order, whatever the workers do, and nothing may outlive a scan.
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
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

// The directory the walk is opening, shared with the worker's hook.
struct Opening {
  std::mutex M;
  std::condition_variable Cv;
  std::string Dir;  // written on the walk's thread only, under M
};

// Tells the test which directory the walk is opening, for hooks that run on any thread.
class OpeningLister final : public qm::DirLister {
 public:
  OpeningLister(std::shared_ptr<qm::DirLister> Inner, Opening& Now)
      : Inner_(std::move(Inner)), Now_(Now) {}
  std::unique_ptr<qm::DirScanSession> BeginScan(const std::string& RootPath) override {
    class Session final : public qm::DirScanSession {
     public:
      Session(std::unique_ptr<qm::DirScanSession> Inner, Opening& Now)
          : Inner_(std::move(Inner)), Now_(Now) {}
      std::unique_ptr<qm::DirListing> Open(const std::string& DirPath) override {
        {
          std::lock_guard Lock(Now_.M);
          Now_.Dir = DirPath;
        }
        Now_.Cv.notify_all();
        return Inner_->Open(DirPath);
      }

     private:
      std::unique_ptr<qm::DirScanSession> Inner_;
      Opening& Now_;
    };
    return std::make_unique<Session>(Inner_->BeginScan(RootPath), Now_);
  }

 private:
  std::shared_ptr<qm::DirLister> Inner_;
  Opening& Now_;
};

// While the one worker is slow, the walk does not sleep until it is done: it reads the
// directories that come next itself, and still hands out everything in the plain order. The
// scan of a small tree can end before a new thread first runs, so the walk waits in its second
// directory (the root's children are known by then) until the worker has taken one; the worker
// finishes none before the walk asks for it, so the walk finds one in the worker's hands.
TEST(PrefetchTest, WalkReadsAheadItselfWhileTheWorkerIsSlow) {
  TempTree T;
  FillTree(T);
  const std::thread::id Walk = std::this_thread::get_id();
  Opening Now;
  bool WorkerStarted = false;  // under Now.M
  int WalkReads = 0;           // touched on the walk's thread only
  int ReadAhead = 0;           // touched on the walk's thread only
  auto Hook = [&](const std::string& Dir) -> int32_t {
    std::unique_lock Lock(Now.M);
    if (std::this_thread::get_id() != Walk) {
      WorkerStarted = true;
      Now.Cv.notify_all();
      Now.Cv.wait(Lock, [&] { return Now.Dir == Dir; });
      return 0;
    }
    if (Dir != Now.Dir) ++ReadAhead;
    if (++WalkReads == 2) Now.Cv.wait(Lock, [&] { return WorkerStarted; });
    return 0;
  };
  const ScanOutcome Plain = ScanWith(T.Root(), qm::PlainDirLister());
  ExpectSame(Plain, ScanWith(T.Root(), std::make_shared<OpeningLister>(
                                           qm::MakePrefetchLister(1, Hook), Now)));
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

// Paths longer than the system accepts in one call are scanned whole, with their full paths.
TEST(PrefetchTest, PathsPastTheSystemLimitAreScannedWhole) {
  TempTree T;
  T.Dir("a");
  T.File("z-after", 100);
  constexpr int kLevels = 45;
  const std::string Deepest = T.Chain("a", std::string(200, 'n'), kLevels);
  ASSERT_GT(Deepest.size(), 2 * PATH_MAX);
  const ScanOutcome Plain = ScanWith(T.Root(), qm::PlainDirLister());
  EXPECT_TRUE(Plain.Errors.empty());
  EXPECT_EQ(Plain.DirCount, 2 + kLevels);
  EXPECT_EQ(Plain.FileCount, 2 + 2 * kLevels);
  ASSERT_EQ(Plain.Files.size(), 3u + 2 * kLevels);
  EXPECT_NE(std::find_if(Plain.Files.begin(), Plain.Files.end(),
                         [&](const TAllfilesRec& R) { return R.Path == Deepest + "f"; }),
            Plain.Files.end());
  for (const Variant& V : kVariants) {
    SCOPED_TRACE(V.Name);
    ExpectSame(Plain, ScanWith(T.Root(), qm::MakePrefetchLister(V.Threads, {}, V.ReadAhead)));
  }
}

// Five thousand levels, far past PATH_MAX, under a descriptor limit that leaves the walk three
// (the root's, one on the way down, the directory's): nothing is cut short, whatever the lister.
TEST(PrefetchTest, DeepTreeScansWholeUnderALowDescriptorLimit) {
  // In memory where the system offers it: removing thousands of directories from a disk that
  // discards freed blocks takes seconds.
  struct stat Shm {};
  const TempTree T(stat("/dev/shm", &Shm) == 0 && S_ISDIR(Shm.st_mode) ? "/dev/shm" : "/tmp");
  constexpr int kLevels = 5000;
  const std::string Deepest = T.Chain("", "d", kLevels);
  {
    // Scanned with descriptors to spare first: the sanitizers' first look at each class wants
    // some.
    TempTree Small;
    ScanWith(Small.Root(), qm::PlainDirLister());
    ScanWith(Small.Root(), qm::MakePrefetchLister(3, {}));
  }
  rlimit Old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &Old), 0);
  const int Lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(Lowest);
  rlimit Low = Old;
  Low.rlim_cur = static_cast<rlim_t>(Lowest) + 3;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &Low), 0);
  const ScanOutcome Plain = ScanWith(T.Root(), qm::PlainDirLister());
  const ScanOutcome Fast = ScanWith(T.Root(), qm::MakePrefetchLister(3, {}));
  const ScanOutcome Adaptive = ScanWith(T.Root(), qm::MakePrefetchLister(0, {}));
  setrlimit(RLIMIT_NOFILE, &Old);
  EXPECT_TRUE(Plain.Errors.empty());
  EXPECT_EQ(Plain.DirCount, kLevels + 1);
  EXPECT_EQ(Plain.FileCount, 2 * kLevels);
  // The deepest file with its full path, and every file's length in the root's sum.
  EXPECT_NE(std::find_if(Plain.Files.begin(), Plain.Files.end(),
                         [&](const TAllfilesRec& R) { return R.Path == Deepest + "f"; }),
            Plain.Files.end());
  ASSERT_FALSE(Plain.Files.empty());
  EXPECT_EQ(Plain.Files.back().Path, T.Root());
  EXPECT_EQ(Plain.Files.back().DataSize, int64_t{kLevels - 1} * kLevels / 2);
  ExpectSame(Plain, Fast);
  ExpectSame(Plain, Adaptive);
}

// A directory exchanged for a link to a tree outside just before a directory below it is
// opened: the walk must not go through the link. The plain walk opens the second of two
// siblings by its path from the root, meets the link and skips the sibling with the system's
// reason; a reader that opens it from its parent's descriptor still reads the real directory.
// Nothing from outside is counted either way.
TEST(PrefetchTest, DirectorySwappedForALinkIsNotFollowed) {
  TempTree T;
  T.Dir("root");
  T.Dir("root/x");
  T.Dir("outside");
  for (const char* Name : {"s1", "s2"}) {
    T.Dir(std::string("root/x/") + Name);
    T.File(std::string("root/x/") + Name + "/inside", 1);
    T.Dir(std::string("outside/") + Name);
    T.File(std::string("outside/") + Name + "/LEAK", 1);
  }
  T.Symlink("../outside", "root/x.link");
  const std::string Root = T.Root() + "root/";
  auto Swap = [&] {
    ASSERT_EQ(renameat2(AT_FDCWD, (Root + "x").c_str(), AT_FDCWD, (Root + "x.link").c_str(),
                        RENAME_EXCHANGE),
              0);
  };
  // Swaps when the second directory below x is about to be opened; tells which that was.
  std::mutex M;
  std::vector<std::string> Opened;
  auto Hook = [&](const std::string& Dir) -> int32_t {
    std::lock_guard Lock(M);
    if (Dir.starts_with(Root + "x/") && Dir != Root + "x/") {
      Opened.push_back(Dir);
      if (Opened.size() == 2) Swap();
    }
    return 0;
  };
  auto Check = [&](const ScanOutcome& O) {
    for (const TAllfilesRec& R : O.Files) EXPECT_EQ(R.Path.find("LEAK"), std::string::npos);
    ASSERT_EQ(Opened.size(), 2u);
    if (O.Errors.empty()) {
      EXPECT_EQ(O.FileCount, 6);  // x, x.link, s1, s2 and both "inside"
    } else {
      EXPECT_EQ(O.Errors, (TAllfilesArr{{Opened[1], ELOOP, 0}}));
      EXPECT_EQ(O.FileCount, 5);
    }
    Opened.clear();
    Swap();
  };
  const ScanOutcome Plain = ScanWith(Root, qm::MakePlainLister(Hook));
  EXPECT_EQ(Plain.Errors.size(), 1u);
  Check(Plain);
  for (const Variant& V : kVariants) {
    SCOPED_TRACE(V.Name);
    Check(ScanWith(Root, qm::MakePrefetchLister(V.Threads, Hook, V.ReadAhead)));
  }
}

// The same race left to chance: one thread exchanges a directory and a link to the outside as
// fast as it can while scans run. No scan may count anything from outside.
TEST(PrefetchTest, ScansDuringSwapsFindNothingFromOutside) {
  TempTree T;
  T.Dir("root");
  T.Dir("root/x");
  T.Dir("outside");
  for (int K = 0; K < 200; ++K) {
    T.Dir("root/x/s" + std::to_string(K));
    T.Dir("outside/s" + std::to_string(K));
    T.File("outside/s" + std::to_string(K) + "/LEAK", 1);
  }
  T.Symlink("../outside", "root/x.link");
  const std::string Root = T.Root() + "root/";
  std::atomic<bool> Done{false};
  std::atomic<int64_t> Swaps{0};
  std::thread Swapper([&] {
    while (!Done.load()) {
      renameat2(AT_FDCWD, (Root + "x").c_str(), AT_FDCWD, (Root + "x.link").c_str(),
                RENAME_EXCHANGE);
      ++Swaps;
    }
  });
  int64_t Leaked = 0;
  for (int Scan = 0; Scan < 30; ++Scan) {
    const ScanOutcome O =
        ScanWith(Root, Scan % 2 == 0 ? qm::PlainDirLister() : qm::MakePrefetchLister(0, {}));
    for (const TAllfilesRec& R : O.Files) Leaked += R.Path.find("LEAK") != std::string::npos;
    for (const TAllfilesRec& E : O.Errors)
      EXPECT_THAT(E.Size, testing::AnyOf(ELOOP, ENOTDIR, ENOENT)) << E.Path;
  }
  Done = true;
  Swapper.join();
  EXPECT_GT(Swaps.load(), 0);
  EXPECT_EQ(Leaked, 0);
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
