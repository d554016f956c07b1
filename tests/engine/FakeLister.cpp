/*
 * Replays scripted directories through the interface a scan lists them with. BeginScan hands out a
 * session, the session's Open looks the path up in the script, and the listing it returns plays
 * the dot entries, then the scripted entries, then the end code. Sessions and listings refer into
 * the lister's own Dirs, so the lister must outlive them and Dirs must not lose entries meanwhile.
 * The counters are shared by pointer and stay valid for the destructors that lower them.
 */
#include "FakeLister.h"

#include <algorithm>
#include <cerrno>

namespace {

class FakeListing : public qm::DirListing {
 public:
  FakeListing(const FakeDir* Dir, std::shared_ptr<FakeStats> Stats)
      : Dir_(Dir), Stats_(std::move(Stats)) {
    ++Stats_->Opened;
    ++Stats_->LiveListings;
    Stats_->MaxLiveListings = std::max(Stats_->MaxLiveListings, Stats_->LiveListings);
  }
  ~FakeListing() override { --Stats_->LiveListings; }
  FakeListing(const FakeListing&) = delete;
  FakeListing& operator=(const FakeListing&) = delete;

  int32_t Next(qm::DirEntry& Entry) override {
    if (Dir_ == nullptr) return ENOENT;
    if (Dir_->OpenFails) return Dir_->EndCode;
    const size_t Dots = Dir_->HasDots ? 2 : 0;
    // Pos_ counts the dots too: with dots and one scripted entry, K 0 and 1 are the dots, K 2 is
    // Entries[0], and K 3 and later give EndCode.
    const size_t K = Pos_++;
    qm::DirEntry Out;
    if (K < Dots) {
      Out.Name = K == 0 ? "." : "..";
      Out.IsDir = true;
      if (K == 0) {
        Out.MTime = Dir_->MTime;
        Out.Owner = Dir_->Owner;
      }
    } else if (K - Dots < Dir_->Entries.size()) {
      const FakeEntry& E = Dir_->Entries[K - Dots];
      Out.Name = E.Name;
      Out.IsDir = E.IsDir;
      Out.Length = E.Length;
      Out.MTime = E.MTime;
      Out.Owner = E.Owner;
    } else {
      return Dir_->EndCode;
    }
    // Written only on success, so a failing call leaves the caller's entry as it was.
    Entry = Out;
    return 0;
  }

 private:
  const FakeDir* Dir_;
  std::shared_ptr<FakeStats> Stats_;
  size_t Pos_ = 0;
};

class FakeSession : public qm::DirScanSession {
 public:
  FakeSession(const std::map<std::string, FakeDir>& Dirs, std::shared_ptr<FakeStats> Stats)
      : Dirs_(Dirs), Stats_(std::move(Stats)) {
    ++Stats_->Sessions;
    ++Stats_->LiveSessions;
  }
  ~FakeSession() override { --Stats_->LiveSessions; }
  FakeSession(const FakeSession&) = delete;
  FakeSession& operator=(const FakeSession&) = delete;

  std::unique_ptr<qm::DirListing> Open(const std::string& DirPath) override {
    Stats_->OpenedPaths.push_back(DirPath);
    const auto It = Dirs_.find(DirPath);
    // An unscripted path still gets a listing and counts as opened; ENOENT comes from its first
    // Next.
    return std::make_unique<FakeListing>(It == Dirs_.end() ? nullptr : &It->second, Stats_);
  }

 private:
  const std::map<std::string, FakeDir>& Dirs_;
  std::shared_ptr<FakeStats> Stats_;
};

}  // namespace

std::unique_ptr<qm::DirScanSession> FakeLister::BeginScan(const std::string&) {
  return std::make_unique<FakeSession>(Dirs, Stats);
}

std::shared_ptr<FakeLister> SkippingLister() {
  auto Lister = std::make_shared<FakeLister>();
  Lister->Dirs["/r/"] = FakeDir{{{"late", true, 0}, {"deny", true, 0}, {"mnt", true, 0}}};
  Lister->Dirs["/r/late/"] = FakeDir{{{"f", false, 9000}, {"inner", true, 0}}, EACCES};
  Lister->Dirs["/r/late/inner/"] = FakeDir{{}, EIO, true};
  Lister->Dirs["/r/deny/"] = FakeDir{{}, EACCES, true};
  Lister->Dirs["/r/mnt/"] = FakeDir{{}, qm::kCrossVolumeCode, true};
  return Lister;
}
