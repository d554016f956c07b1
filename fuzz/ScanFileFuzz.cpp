// Feeds arbitrary bytes to the saved-scan reader. Whatever it accepts, written again by our own
// writer, must read back as the same result: entries in the same order, sizes, skipped
// directories, counters, the completion order and the volume facts.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "ScanFile.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

bool SameRecs(const TAllfilesArr& A, const TAllfilesArr& B) {
  if (A.size() != B.size()) return false;
  for (size_t K = 0; K < A.size(); ++K)
    if (A[K].Path != B[K].Path || A[K].Size != B[K].Size || A[K].DataSize != B[K].DataSize)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  qm::TSavedScan First;
  try {
    First = qm::ReadScanBytes(Bytes, "fuzz");
  } catch (const qm::EScanFileError&) {
    return 0;
  }
  const qm::TScanResult& R = First.Result;
  Check(!R.Entries.empty() && R.Entries.HasScanPos());
  for (size_t K = 1; K < R.Entries.size(); ++K) Check(R.Entries[K - 1].Size <= R.Entries[K].Size);

  // Written plain and compressed: the same result each time.
  for (const auto C : {qm::TScanFileCompression::None, qm::TScanFileCompression::Gzip,
                       qm::TScanFileCompression::Zstd}) {
    std::ostringstream Out;
    try {
      qm::WriteScanFile(Out, R, "quarrymap2-scan", "fuzz", 0, C);
    } catch (const qm::EScanFileError&) {
      continue;  // that compression is not built in
    }
    const qm::TSavedScan Again = qm::ReadScanBytes(Out.str(), "again");
    const qm::TScanResult& A = Again.Result;
    // The entries with their paths, sizes, directories and walk positions.
    Check(A.Entries == R.Entries);
    Check(SameRecs(A.Errors, R.Errors));
    Check(A.FileCount == R.FileCount && A.DirCount == R.DirCount && A.TotalSize == R.TotalSize);
    Check(Again.HasVolumeFacts);
    Check(A.FsInfo.FileSystem == R.FsInfo.FileSystem &&
          A.FsInfo.ClusterSize == R.FsInfo.ClusterSize &&
          A.FsInfo.EntryOverhead == R.FsInfo.EntryOverhead &&
          A.FsInfo.TotalBytes == R.FsInfo.TotalBytes && A.FsInfo.FreeBytes == R.FsInfo.FreeBytes);
  }
  return 0;
}
