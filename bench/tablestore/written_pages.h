#pragma once

// Pages of its files that this process sends to the disk, counted in the
// process by wrapping the system's write and flush calls, so that ours and a
// peer's (SQLite, linked as a shared library) are counted alike.
//
// While counting, each write, pwrite or writev marks the 4 KB pages of its
// file that it covers. A marked page counts once when its file is flushed
// (fsync, fdatasync, the range started by sync_file_range) or its
// descriptor closed, however often it was written since: that is the page
// reaching the disk once. A page written again after a flush counts again.
// The kernel's own counter (/proc/self/io write_bytes) is no measure here:
// it counts whole page-cache folios, up to megabytes for a file first
// written in large writes, where one byte of one of their pages changed.
// Not counted: the file system's own blocks (inodes, folders, its journal),
// on either side.

#include <cstdint>

namespace lks::tablestore {

// Starts counting from zero.
void StartCountingPages();
// Stops counting; the bytes of the pages counted since the start (pages
// still marked then count too).
std::uint64_t StopCountingPages();

}  // namespace lks::tablestore
