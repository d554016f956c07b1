// The scan written in ncdu's JSON export format (version 1.2), so that `ncdu -f FILE` browses it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "DoSearchU.h"

namespace qm {

// Writes Files (a completed scan's result: any order, the scanned directory included) as nested
// directory arrays. A file's asize is its length and its dsize its estimated size; a directory
// carries its own overhead as dsize and 0 as asize, so that the sums ncdu makes are the scan's.
// Directories in Errors get "read_error":true. Names keep their bytes: JSON escapes for quotes,
// backslashes, control characters and DEL, every other byte (invalid UTF-8 too) as it is.
void WriteNcduExport(std::ostream& Out, const TAllfilesArr& Files, const TAllfilesArr& Errors,
                     std::string_view ProgVer, int64_t Timestamp);

// Appends Name as a JSON string, quotes included.
void AppendJsonString(std::string& Out, std::string_view Name);

}  // namespace qm
