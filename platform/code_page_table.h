#pragma once

#include <array>
#include <optional>

namespace lks::platform {

// The character of each byte of a single-byte Windows code page. Byte 0 is U+0000; a byte the
// code page gives no character for is U+FFFD.
using CodePageTable = std::array<char32_t, 256>;

// The table of Windows code page `codePage`; empty when the code page is unknown. 1252, the
// code page of new tables and of the program's own record files, is built in; every other
// code page is read from ICU's "windows-<number>" converter.
std::optional<CodePageTable> WindowsCodePageTable(int codePage);

}  // namespace lks::platform
