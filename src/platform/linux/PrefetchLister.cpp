// The prefetching lister: worker threads read directories ahead of the walk, each whole and with
// every file measured (see DirReader), while the scanning thread consumes the listings in its
// own depth-first order. Workers always take the waiting directory that comes first in the walk
// (each directory's place is the list of its ancestors' and its own positions among their
// siblings, compared like a word), so what is read ahead is what the walk needs next, even when
// several workers finish in another order than they started.
//
// The walk always makes progress: a directory it asks for is taken ready, waited for while a
// worker reads it (that reading never waits on anything; meanwhile the scanning thread reads
// the waiting directories that come next itself), or read by the scanning thread when no worker
// has started it. No reader starts a new directory while the listings held ready exceed the
// read-ahead bound, so a huge tree is never read wholly into memory ahead of the walk. Each reader
// holds one descriptor while it works (two for a moment while it opens a directory) and none
// while it waits, so a scan keeps about one per worker plus one open whatever the depth, and the
// root's; a worker refused one hands its directory back, and from
// then on the walk reads alone, so a low descriptor limit costs speed, never a directory.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "DirReader.h"

namespace qm {

namespace {

std::atomic<int> LiveWorkers{0};

constexpr size_t kDefaultReadAhead = size_t{2} << 20;

// How many of a worker's listings decide whether reading waits on the device.
constexpr int kTimingWindow = 32;

// One worker's reading time over its latest listings (wall time of the reading only; CPU time
// of the whole window, which includes little else, since waiting for work takes none).
struct TimingWindow {
  int Listings = 0;
  int64_t Wall = 0;
  int64_t Cpu0 = 0;
  int64_t Cpu = 0;
};

int64_t Nanoseconds(clockid_t Clock) {
  timespec Ts{};
  clock_gettime(Clock, &Ts);
  return static_cast<int64_t>(Ts.tv_sec) * 1000000000 + Ts.tv_nsec;
}

bool IsDotName(std::string_view Name) {
  return Name == "." || Name == "..";
}

struct Job {
  enum class State { Queued, Working, Done, Claimed };
  std::string Path;
  std::string Order;  // its place in the walk: 4 big-endian bytes per level
  State St = State::Queued;
  ListingBuffers Buffers;
  int32_t EndCode = 0;
};
using JobPtr = std::shared_ptr<Job>;

// Orders the queue so that its front is the job that comes first in the walk.
bool ComesLater(const JobPtr& A, const JobPtr& B) {
  return A->Order > B->Order;
}

// The subdirectories of a listing as jobs, in listing order.
std::vector<JobPtr> ChildJobs(const std::string& DirPath, const std::string& DirOrder,
                              const ListingBuffers& B) {
  std::vector<JobPtr> Out;
  uint32_t Position = 0;
  for (const EntryRec& E : B.Entries) {
    if (!E.IsDir) continue;
    const std::string_view Name = B.NameOf(E);
    if (IsDotName(Name)) continue;
    auto J = std::make_shared<Job>();
    J->Path.reserve(DirPath.size() + Name.size() + 1);
    J->Path.append(DirPath).append(Name).push_back('/');
    J->Order.reserve(DirOrder.size() + 4);
    J->Order.append(DirOrder);
    for (int Shift = 24; Shift >= 0; Shift -= 8)
      J->Order.push_back(static_cast<char>((Position >> Shift) & 0xFF));
    ++Position;
    Out.push_back(std::move(J));
  }
  return Out;
}

class PrefetchSession final : public DirScanSession {
 public:
  PrefetchSession(const std::string& RootPath, BeforeOpenHook Hook, unsigned BaseThreads,
                  unsigned MaxThreads, size_t ReadAhead)
      : Root_(RootPath),
        Hook_(std::move(Hook)),
        Own_(Root_, Hook_),
        ReadAhead_(ReadAhead),
        BaseThreads_(BaseThreads),
        MaxThreads_(MaxThreads),
        Active_(BaseThreads) {
    try {
      Workers_.reserve(MaxThreads);
      for (unsigned K = 0; K < MaxThreads; ++K) Workers_.emplace_back([this, K] { Work(K); });
    } catch (...) {
      // Fewer workers (or none) only means the scanning thread reads more itself.
      StopWorkers();
      Workers_.clear();
    }
  }

  ~PrefetchSession() override { StopWorkers(); }
  PrefetchSession(const PrefetchSession&) = delete;
  PrefetchSession& operator=(const PrefetchSession&) = delete;

  std::unique_ptr<DirListing> Open(const std::string& DirPath) override {
    std::string Order;  // of a directory no worker knows (the root): the walk's start
    {
      std::unique_lock Lock(M_);
      const auto It = Jobs_.find(DirPath);
      if (It != Jobs_.end()) {
        const JobPtr J = It->second;
        Jobs_.erase(It);
        // While a worker reads it, the walk reads what comes next in the walk itself rather
        // than sleep: every sleep and wake-up costs more than a small directory.
        WaitingFor_ = J.get();
        while (J->St == Job::State::Working) {
          const JobPtr Next = TakeQueued();
          if (!Next) {
            DoneCv_.wait(Lock);
            continue;
          }
          Lock.unlock();
          ListingBuffers Buffers = Pool_->Take();
          const int32_t EndCode = Own_.Read(Next->Path, Buffers);
          std::vector<JobPtr> Children = ChildJobs(Next->Path, Next->Order, Buffers);
          Lock.lock();
          Finish(*Next, std::move(Buffers), EndCode, std::move(Children));
        }
        WaitingFor_ = nullptr;
        if (J->St == Job::State::Done) {
          const bool WasFull = ReadyBytes_ >= ReadAhead_;
          ReadyBytes_ -= J->Buffers.Bytes();
          Lock.unlock();
          if (WasFull) WorkCv_.notify_all();
          return std::make_unique<BufferedListing>(std::move(J->Buffers), J->EndCode,
                                                   Pool_->Returner());
        }
        // Nobody has started it, or its reader got no descriptor: read it here, below.
        J->St = Job::State::Claimed;
        Order = std::move(J->Order);
      }
    }
    ListingBuffers Buffers = Pool_->Take();
    int32_t EndCode = Own_.Read(DirPath, Buffers);
    if (OutOfDescriptors(EndCode)) {
      // The workers' descriptors may be what is missing: they stop, and once none of them
      // holds one the walk tries again, as if it had been alone all along.
      std::unique_lock Lock(M_);
      ShortOfDescriptors();
      DoneCv_.wait(Lock, [this] { return Reading_ == 0; });
      Lock.unlock();
      EndCode = Own_.Read(DirPath, Buffers);
    }
    Publish(ChildJobs(DirPath, Order, Buffers));
    return std::make_unique<BufferedListing>(std::move(Buffers), EndCode, Pool_->Returner());
  }

 private:
  void StopWorkers() {
    {
      std::lock_guard Lock(M_);
      Stop_.store(true);
    }
    WorkCv_.notify_all();
    ParkCv_.notify_all();
    for (std::thread& T : Workers_) {
      if (T.joinable()) T.join();
    }
  }

  // Makes the subdirectories of a listing known to the walk and to the workers.
  void Publish(std::vector<JobPtr>&& Children) {
    if (Children.empty()) return;
    std::lock_guard Lock(M_);
    AddJobs(std::move(Children));
  }

  // Called with the lock held. Wakes only as many idle workers as there are new jobs: waking
  // every worker for every directory would cost more than the reading itself.
  void AddJobs(std::vector<JobPtr>&& Children) {
    size_t Added = 0;
    for (JobPtr& J : Children) {
      if (Jobs_.emplace(std::string_view(J->Path), J).second) {
        Queue_.push_back(std::move(J));
        std::push_heap(Queue_.begin(), Queue_.end(), ComesLater);
        ++Added;
      }
    }
    for (size_t K = std::min(Added, Idle_); K > 0; --K) WorkCv_.notify_one();
  }

  // The waiting job that comes first in the walk, marked as being read; none when there is
  // none or the listings held ready already reach the read-ahead bound. Called with the lock.
  JobPtr TakeQueued() {
    while (!Queue_.empty() && ReadyBytes_ < ReadAhead_) {
      std::pop_heap(Queue_.begin(), Queue_.end(), ComesLater);
      JobPtr J = std::move(Queue_.back());
      Queue_.pop_back();
      if (J->St != Job::State::Queued) continue;  // the walk reads it itself
      J->St = Job::State::Working;
      return J;
    }
    return nullptr;
  }

  static bool OutOfDescriptors(int32_t Code) { return Code == EMFILE || Code == ENFILE; }

  // From now on the walk reads alone: the process has fewer descriptors to spare than readers.
  // Called with the lock.
  void ShortOfDescriptors() {
    FdsShort_ = true;
    Active_ = 0;
  }

  // Hands a listing read to the walk and its subdirectories to the readers; a reader that got
  // no descriptor hands the directory back to the walk instead, which reads it when it needs
  // it. Called with the lock.
  void Finish(Job& J, ListingBuffers&& Buffers, int32_t EndCode, std::vector<JobPtr>&& Children) {
    if (OutOfDescriptors(EndCode)) {
      ShortOfDescriptors();
      Pool_->Give(std::move(Buffers));
      J.St = Job::State::Queued;
      if (WaitingFor_ == &J) DoneCv_.notify_one();
      return;
    }
    J.Buffers = std::move(Buffers);
    J.EndCode = EndCode;
    J.St = Job::State::Done;
    ReadyBytes_ += J.Buffers.Bytes();
    AddJobs(std::move(Children));
    if (WaitingFor_ == &J) DoneCv_.notify_one();
  }

  void Work(unsigned Index) {
    LiveWorkers.fetch_add(1);
    DirReader Reader(Root_, Hook_, /*Worker=*/true);
    const bool Timing = BaseThreads_ != MaxThreads_;
    TimingWindow Window;
    std::unique_lock Lock(M_);
    for (;;) {
      if (Stop_.load()) break;
      if (Index >= Active_) {
        Reader.LetAnchorGo();
        ParkCv_.wait(Lock);
        continue;
      }
      const JobPtr J = TakeQueued();
      if (!J) {
        Reader.LetAnchorGo();
        ++Idle_;
        WorkCv_.wait(Lock);
        --Idle_;
        continue;
      }
      ++Reading_;
      Lock.unlock();

      // The thread's CPU clock is a system call, the wall clock is not: the first is read once
      // per window, the second around every listing.
      if (Timing && Window.Listings == 0) Window.Cpu0 = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
      const int64_t Wall0 = Timing ? Nanoseconds(CLOCK_MONOTONIC) : 0;
      ListingBuffers Buffers = Pool_->Take();
      const int32_t EndCode = Reader.Read(J->Path, Buffers, &Stop_);
      std::vector<JobPtr> Children = ChildJobs(J->Path, J->Order, Buffers);
      bool WindowFull = false;
      if (Timing) {
        Window.Wall += Nanoseconds(CLOCK_MONOTONIC) - Wall0;
        WindowFull = ++Window.Listings == kTimingWindow;
        if (WindowFull) Window.Cpu = Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - Window.Cpu0;
      }

      Lock.lock();
      --Reading_;
      Finish(*J, std::move(Buffers), EndCode, std::move(Children));
      if (FdsShort_ && Reading_ == 0) DoneCv_.notify_one();
      if (WindowFull) {
        if (Adapt(Window.Wall, Window.Cpu)) ParkCv_.notify_all();
        Window = TimingWindow{};
      }
    }
    Lock.unlock();
    LiveWorkers.fetch_sub(1);
  }

  // Reading that mostly waits (a cold cache, a slow device) gets more requests in flight; reading
  // that mostly computes gets the base count (about one worker per core), as more would only take
  // turns. Returns whether more workers may start. Called with the lock held, once per window of
  // one worker's listings.
  bool Adapt(int64_t Wall, int64_t Cpu) {
    if (FdsShort_) return false;
    const unsigned Before = Active_;
    if (Wall > 3 * Cpu) {
      Active_ = MaxThreads_;
    } else if (Wall < 2 * Cpu) {
      Active_ = BaseThreads_;
    }
    return Active_ > Before;
  }

  const ScanRoot Root_;
  const BeforeOpenHook Hook_;
  DirReader Own_;  // the scanning thread's own reader
  const std::shared_ptr<BufferPool> Pool_ = std::make_shared<BufferPool>();
  const size_t ReadAhead_;
  const unsigned BaseThreads_;
  const unsigned MaxThreads_;

  std::mutex M_;
  std::condition_variable WorkCv_;  // active workers: a job to start, or stop
  std::condition_variable ParkCv_;  // workers beyond the active count: more may start, or stop
  std::condition_variable DoneCv_;  // the walk: the job it waits for is done
  const Job* WaitingFor_ = nullptr;
  int Reading_ = 0;        // jobs workers are reading right now
  bool FdsShort_ = false;  // a reader got no descriptor: the walk reads alone from then on
  size_t Idle_ = 0;        // active workers waiting for a job
  std::atomic<bool> Stop_{false};
  // Directories known and not yet handed to the walk, by path (the key views the job's path).
  std::unordered_map<std::string_view, JobPtr> Jobs_;
  std::vector<JobPtr> Queue_;  // jobs not yet started, a heap with the first in the walk in front
  size_t ReadyBytes_ = 0;
  unsigned Active_;

  std::vector<std::thread> Workers_;  // last: started when everything above exists
};

class PrefetchLister final : public DirLister {
 public:
  PrefetchLister(unsigned Threads, BeforeOpenHook Hook, size_t ReadAhead)
      : Hook_(std::move(Hook)), ReadAhead_(ReadAhead != 0 ? ReadAhead : kDefaultReadAhead) {
    if (Threads != 0) {
      Base_ = Max_ = Threads;
    } else {
      const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
      // One worker less than there are cores: the scanning thread reads whenever it would
      // otherwise wait, so it is a reader too, and every reader more only takes turns with the
      // others for the same cores.
      Base_ = std::max(1u, Cores - 1);
      // Reading that waits on the device gets many requests in flight (measured on a cold
      // cache: 16 readers on 2 cores took 7 % less time than 8).
      Max_ = std::max(16u, 8 * Cores);
    }
  }

  std::unique_ptr<DirScanSession> BeginScan(const std::string& RootPath) override {
    return std::make_unique<PrefetchSession>(RootPath, Hook_, Base_, Max_, ReadAhead_);
  }

 private:
  BeforeOpenHook Hook_;
  size_t ReadAhead_;
  unsigned Base_ = 2;
  unsigned Max_ = 2;
};

}  // namespace

std::shared_ptr<DirLister> MakePrefetchLister(unsigned Threads, BeforeOpenHook Hook,
                                              size_t ReadAheadBytes) {
  return std::make_shared<PrefetchLister>(Threads, std::move(Hook), ReadAheadBytes);
}

int LivePrefetchWorkers() {
  return LiveWorkers.load();
}

}  // namespace qm
