// The history of scans: every scan of a directory saved, compressed, in a folder of its own below
// the user's state folder, and thinned like backups so that the folder stays small. The window
// (when the user keeps a history) and the command-line scanner (--history, from a timer) save
// into it; the History page draws its chart from the file names alone (front/HistoryChart.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ScanFileTypes.h"

namespace qm {

// The history folder of this user, ending with the separator: quarrymap2/history in the
// user's state folder (Platform.h UserStateDirectory). Throws EQmError when the system names
// no such folder.
std::string HistoryRoot();

// The folder that keeps the scans of ScannedDir below Root (ending with the separator): the
// last two names of ScannedDir with every byte but [A-Za-z0-9._-] made '_', then a 64-bit hash of
// the path's exact bytes in hex, so that it is readable, safe on every system, and the same on
// every run. A trailing separator does not count: "/a/b" and "/a/b/" share their folder.
std::string HistoryFolderName(std::string_view ScannedDir);
std::string HistoryFolder(const std::string& Root, std::string_view ScannedDir);

// The file in each folder that holds its scanned directory's path, for a person who looks
// (and for the check that a folder is the directory's own).
inline constexpr std::string_view kHistoryPathFile = "scanned-directory.txt";

// A saved scan's file name: its UTC time, the scanned directory's total size and, for a second
// scan within the same second, a number from 2; then ".json" and the compression's ending.
// 20261218T054209Z-123456789.json.zst
std::string HistoryFileName(int64_t Timestamp, int64_t TotalSize, int Repeat,
                            TScanFileCompression Compression);

// What a file name says when it is one of ours.
struct THistoryName {
  int64_t Timestamp = 0;
  int64_t TotalSize = 0;
  int Repeat = 1;  // 2 and up for the later scans of one second
};
// False when Name is not a name HistoryFileName makes (any of the compressions).
bool ParseHistoryFileName(std::string_view Name, THistoryName& Out);

// One file of a directory's history.
struct THistoryScan {
  std::string FileName;   // the full path
  int64_t Timestamp = 0;  // from the name; 0 when the name is not ours
  int64_t TotalSize = 0;  // from the name
  // Empty for a saved scan that can be read; else why it cannot: a name that is not ours, an
  // empty file, a link (never followed), a folder or anything else that is no regular file.
  std::string Error;
};

// Saves Result (its scanned directory is Result.Entries.RootPath()) into its folder below Root,
// made when missing (the folder itself never through a link), as zstd where it is built in, else
// gzip, written by WriteScanFile (an exclusive temporary file renamed into place); a second scan
// in the same second gets a name of its own. Then thins the folder (KeepInHistory). ProgName and
// ProgVer name the program that saves. Returns the file written. Throws EScanFileError or
// EQmError with a text that names the folder or file and why.
std::string SaveToHistory(const std::string& Root, const TScanResult& Result, int64_t Timestamp,
                          std::string_view ProgName, std::string_view ProgVer);

// The files of ScannedDir's history below Root, oldest first (files without a time of ours
// first, by name). Reads only the folder's listing, never a file's content. A missing folder is
// an empty history; a folder that cannot be read is one entry with its Error.
std::vector<THistoryScan> ListHistory(const std::string& Root, std::string_view ScannedDir);

// The thinning rule, by the scans' times (seconds since 1970, UTC) at the time Now: whether
// each is kept. Everything younger than a week is kept, and every time in the future; from a
// week to 13 weeks old, one per calendar week (weeks from Monday); older, one per calendar month.
// In each week or month the newest is kept: it is the state the period ended in, and a scan that
// stays the newest of its period stays kept as it ages into the next rule's period, so scans
// are not deleted and their neighbours kept by turns.
std::vector<bool> KeepInHistory(const std::vector<int64_t>& Times, int64_t Now);

// Deletes the scans of the folder Folder (ending with the separator) that KeepInHistory drops at
// Now: only regular files with names of ours, never a link nor what it leads to. Returns how many
// it deleted. Throws EQmError when the folder cannot be opened or listed.
int ThinHistoryFolder(const std::string& Folder, int64_t Now);

}  // namespace qm
