#pragma once

// File names and paths of table files. Paths use "/" as the separator, and a
// folder variable ends with it.

#include <string>
#include <string_view>

namespace lks::tablestore {

inline constexpr char kPathSeparator = '/';

// Blanks and control characters cut from both ends.
std::string TrimName(std::string_view name);
// The same cut, as a view into `name`.
std::string_view TrimmedName(std::string_view name);

// Whether two file names are the same, trimmed and without regard to case.
bool SameFileName(std::string_view a, std::string_view b);

// The name's extension with its dot (from the last dot after the last
// separator); empty when it has none.
std::string_view FileExtension(std::string_view name);

// The name without its extension (from the last dot after the last separator).
std::string StripFileExt(std::string_view name);

// The trimmed name with the extension; kept as it is when its extension
// already equals it, in any case.
std::string ForceFileExt(std::string_view name, std::string_view extension);

// The trimmed folder with a separator appended, unless empty or already there.
std::string AddTrailingBackslash(std::string_view directory);

// True when the name is empty or holds a folder part.
bool HasDirectoryPart(std::string_view name);
// The same test for names in double-byte code pages; table names here are in
// single-byte code pages or UTF-8, where a separator byte is always a separator.
bool HasPathChars(std::string_view name);

// The name part of a path without its extension.
std::string ExtractBareFileName(std::string_view path);

// The canonical form of a local path (links resolved), which two names of one
// folder share; empty when there is none. A trailing separator is kept.
std::string GetUniversalPath(std::string_view localPath);

// The trimmed path as the file exists on disk, its name found without regard
// to case ("x.IDX" finds "x.idx"); as given when nothing matches.
std::string DiskFileName(std::string_view path);

// 0 "1.00", 1 "1.02", 2 "1.04", 3 "1.08", 4 "2.00", anything else empty.
std::string FormatVersionText(int versionCode);

}  // namespace lks::tablestore
