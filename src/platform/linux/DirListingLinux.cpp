// Directory listings on Linux, the plain way: each directory is read whole by the scanning
// thread when the walk opens it (see DirReader), so at most two descriptors are open at a time
// (three on the way to a directory past PATH_MAX) and a tree of any depth fits under the lowest
// descriptor limit.
#include <time.h>

#include <cerrno>

#include "DirReader.h"
#include "Platform.h"

namespace qm {

const int32_t kCrossVolumeCode = EXDEV;

uint32_t TickCount() {
  timespec Ts{};
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  const uint64_t Ms =
      static_cast<uint64_t>(Ts.tv_sec) * 1000u + static_cast<uint64_t>(Ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(Ms);  // wraps after 49.7 days, like the Windows counter
}

namespace {

class PlainScanSession final : public DirScanSession {
 public:
  PlainScanSession(const std::string& RootPath, BeforeOpenHook Hook)
      : Root_(RootPath), Reader_(Root_, std::move(Hook)) {}

  std::unique_ptr<DirListing> Open(const std::string& DirPath) override {
    ListingBuffers Buffers = Pool_->Take();
    const int32_t EndCode = Reader_.Read(DirPath, Buffers);
    return std::make_unique<BufferedListing>(std::move(Buffers), EndCode, Pool_->Returner());
  }

 private:
  ScanRoot Root_;
  DirReader Reader_;
  std::shared_ptr<BufferPool> Pool_ = std::make_shared<BufferPool>();
};

class PlainDirListerImpl final : public DirLister {
 public:
  explicit PlainDirListerImpl(BeforeOpenHook Hook) : Hook_(std::move(Hook)) {}
  std::unique_ptr<DirScanSession> BeginScan(const std::string& RootPath) override {
    return std::make_unique<PlainScanSession>(RootPath, Hook_);
  }

 private:
  BeforeOpenHook Hook_;
};

}  // namespace

std::shared_ptr<DirLister> MakePlainLister(BeforeOpenHook Hook) {
  return std::make_shared<PlainDirListerImpl>(std::move(Hook));
}

std::shared_ptr<DirLister> PlainDirLister() {
  static const std::shared_ptr<DirLister> Lister = MakePlainLister({});
  return Lister;
}

std::shared_ptr<DirLister> PrefetchDirLister(unsigned Threads) {
  if (Threads == 0) {
    static const std::shared_ptr<DirLister> Lister = MakePrefetchLister(0, {});
    return Lister;
  }
  return MakePrefetchLister(Threads, {});
}

std::shared_ptr<DirLister> DefaultDirLister() {
  return PrefetchDirLister();
}

}  // namespace qm
