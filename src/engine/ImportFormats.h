// The formats a saved scan is read in. Each reads its text from the decoded bytes and hands every
// entry to a TResultBuilder, which makes the result; ReadScanFile (ScanFileRead.cpp) chooses the
// format by the text's first bytes from its table of formats.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ResultBuilder.h"
#include "ScanFileCodec.h"
#include "ScanFileTypes.h"

namespace qm {

// What a format reads from.
struct TImportInput {
  TByteSource& Source;      // the file's bytes, decompressed
  const std::string& Name;  // the file, for error texts ("NAME:LINE:COLUMN: reason")
  // Runs after each chunk of bytes has come (a format calls it as it takes chunks); it may throw
  // to stop the read.
  const std::function<void()>& AfterChunk;
};

// A format reads the whole text: it fills Saved's header fields (and the volume facts in
// Saved.Result when it has them), hands the entries to Builder in a walk's completion order and
// ends with Builder.Finish(Saved.Result). It throws EScanFileError "NAME:LINE:COLUMN: reason"
// for what it refuses, a builder's refusal included at the place of the entry.
using TImportRead = void (*)(const TImportInput& In, TResultBuilder& Builder, TSavedScan& Saved);
// Whether Start, the text's first bytes (at least the first chunk, possibly all), is in the
// format.
using TImportRecognizes = bool (*)(std::string_view Start);

// ncdu's JSON export, as we, ncdu and gdu write it.
bool RecognizesNcduJson(std::string_view Start);
void ReadNcduJson(const TImportInput& In, TResultBuilder& Builder, TSavedScan& Saved);

}  // namespace qm
