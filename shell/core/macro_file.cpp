/*
 * Turns a recording into compressed bytes and back, and picks single macros out of a numbered
 * collection. Saving lays out the events, then the window records, and compresses them behind an
 * 8-byte header. Loading checks the header, decompresses the rest and hands the plain bytes to
 * Unpack, which both file kinds share. Sizes taken from a file must pass CanHold before Decompress
 * reserves memory for them. Parsing works on bytes in memory, with thin wrappers around it for the
 * disk, and failures come out as exceptions.
 */
#include "shell/core/macro_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/lzh_coder.h"

namespace lks::shell {

namespace {

constexpr char kMacroMagic[4] = {'M', 'M', '2', '\0'};
constexpr char kVisualHelpMagic[4] = {'V', 'H', '2', '\0'};
constexpr size_t kRecordPairSize = kMacroEventSize + kWindowRecordSize;  // 292
// LZHUF sends at most 60 bytes for a match symbol and its position, which take at least 10
// bits: no stream yields more than 6 bytes per bit it holds.
constexpr uint64_t kMostBytesPerBit = 6;

// Lowest byte first whatever the host's byte order: 300 is appended as 2C 01 00 00.
void PutU32(std::string& out, uint32_t value) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xffu));
}

// The casts come before the shifts because a uint8_t would be promoted to a signed int, in which
// 0x80 << 24 does not fit. Reading single bytes also lets the pointer be unaligned.
uint32_t GetU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// FF FF FF FF comes back as -1, so the callers' tests for negative counts and offsets depend on
// this conversion.
int32_t GetI32(const uint8_t* at) {
    return static_cast<int32_t>(GetU32(at));
}

void PutI32At(uint8_t* at, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>((v >> (8 * k)) & 0xffu);
}

// A zero-terminated text in a field of room bytes, cut to fit.
void PutText(uint8_t* at, size_t room, const std::string& text) {
    assert(room > 0);
    // With room 41, a 50-byte name keeps its first 40 bytes and the terminator goes to index 40.
    const size_t length = std::min(text.size(), room - 1);
    std::memcpy(at, text.data(), length);
    at[length] = 0;
}

// A field without a terminator yields its first room - 1 bytes, so the read stays inside the
// field. room must be at least 1, because room - 1 is unsigned and would wrap.
std::string GetText(const uint8_t* at, size_t room) {
    size_t length = 0;
    while (length < room - 1 && at[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(at), length);
}

// One event takes 292 plain bytes: 6 compressed bytes could yield at most 288 and are refused, 7
// could yield 336 and pass. Passing only shows that the size is possible; Decompress finds out
// whether the stream is sound.
bool CanHold(uint64_t compressedBytes, uint64_t plainBytes) {
    return plainBytes <= compressedBytes * 8 * kMostBytesPerBit;
}

// Decompresses exactly `size` bytes; a stream that runs out first is damaged.
std::vector<uint8_t> Decompress(std::string_view stream, uint64_t size,
                                const MacroProgress& progress) {
    std::vector<uint8_t> out;
    // The whole result is reserved up front, so callers run CanHold first to keep a false count
    // from claiming a huge block.
    out.reserve(static_cast<size_t>(size));
    size_t at = 0;
    bool overrun = false;
    int shown = -1;
    platform::Decode(
        size,
        [&](uint8_t byte) {
            out.push_back(byte);
            if (progress) {
                const int percent = static_cast<int>(out.size() * 100 / size);
                // shown starts at -1 so that 0 percent is reported as well.
                if (percent > shown) progress(shown = percent);
            }
        },
        [&](uint8_t& byte) {
            if (at >= stream.size()) {
                overrun = true;
                return false;
            }
            byte = static_cast<uint8_t>(stream[at++]);
            return true;
        });
    // Asking for input past the end counts as damage even if size bytes came out. Bytes left over
    // at the end of the stream are not looked at.
    if (overrun || out.size() != size) throw ELoadError(kUnableToLoadMacro);
    return out;
}

// The two blocks are found by position alone: with count 2, the events lie at 0 and 20 and the
// window records at 40 and 312.
RecordedMacro Unpack(const std::vector<uint8_t>& plain, size_t count) {
    assert(plain.size() == count * kRecordPairSize);
    RecordedMacro macro;
    macro.events.reserve(count);
    macro.windows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = plain.data() + i * kMacroEventSize;
        macro.events.push_back(
            {GetU32(e), GetU32(e + 4), GetU32(e + 8), GetU32(e + 12), GetU32(e + 16)});
    }
    const uint8_t* records = plain.data() + count * kMacroEventSize;
    for (size_t i = 0; i < count; ++i)
        macro.windows.push_back(UnpackWindowRecord(records + i * kWindowRecordSize));
    return macro;
}

// found tells a file that could not be opened from an empty one, as both give an empty string.
std::string ReadWholeFile(const std::filesystem::path& file, bool& found) {
    std::ifstream in(file, std::ios::binary);
    found = static_cast<bool>(in);
    if (!found) return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

std::array<uint8_t, kWindowRecordSize> PackWindowRecord(const WindowRecord& r) {
    // Zero-filled first, so the padding at 122 and 262 and the rest of each text field are 0, and
    // equal records give equal bytes.
    std::array<uint8_t, kWindowRecordSize> out{};
    PutText(&out[0], 41, r.className);
    PutText(&out[41], 81, r.text);
    PutI32At(&out[124], r.windowTag);
    PutI32At(&out[128], r.controlTag);
    PutI32At(&out[132], r.x);
    PutI32At(&out[136], r.y);
    PutText(&out[140], 41, r.ownerClassName);
    PutText(&out[181], 81, r.ownerText);
    PutI32At(&out[264], r.ownerX);
    PutI32At(&out[268], r.ownerY);
    return out;
}

// Reads kWindowRecordSize bytes from b without checking that they exist. The offsets and field
// sizes must stay in step with PackWindowRecord; a text cut there stays cut here.
WindowRecord UnpackWindowRecord(const uint8_t* b) {
    WindowRecord r;
    r.className = GetText(b, 41);
    r.text = GetText(b + 41, 81);
    r.windowTag = GetI32(b + 124);
    r.controlTag = GetI32(b + 128);
    r.x = GetI32(b + 132);
    r.y = GetI32(b + 136);
    r.ownerClassName = GetText(b + 140, 41);
    r.ownerText = GetText(b + 181, 81);
    r.ownerX = GetI32(b + 264);
    r.ownerY = GetI32(b + 268);
    return r;
}

std::string EncodeMacroFile(const RecordedMacro& macro, const MacroProgress& progress) {
    // The header stores one count for both lists, so they must be equally long for Unpack to find
    // the window records.
    assert(macro.events.size() == macro.windows.size());
    const size_t count = macro.events.size();
    if (count > static_cast<size_t>(kMacroCapacity)) throw ERangeError(kReadBeyondBuffers);
    std::vector<uint8_t> plain;
    plain.reserve(count * kRecordPairSize);
    // Fields go out one by one, independent of the struct's layout in memory, in the order in
    // which Unpack reads them.
    for (const MacroEvent& e : macro.events) {
        const uint32_t fields[] = {e.message, e.paramL, e.paramH, e.time, e.extra};
        for (uint32_t f : fields)
            for (int k = 0; k < 4; ++k)
                plain.push_back(static_cast<uint8_t>((f >> (8 * k)) & 0xffu));
    }
    for (const WindowRecord& w : macro.windows) {
        const auto packed = PackWindowRecord(w);
        plain.insert(plain.end(), packed.begin(), packed.end());
    }
    // The explicit length keeps the NUL, which is part of the magic.
    std::string out(kMacroMagic, 4);
    PutU32(out, static_cast<uint32_t>(count));
    size_t at = 0;
    int shown = -1;
    platform::Encode([&](uint8_t byte) { out.push_back(static_cast<char>(byte)); },
                     [&](uint8_t& byte) {
                         // False ends the input. An empty recording stops here at once, so the
                         // division below never meets a size of 0.
                         if (at >= plain.size()) return false;
                         byte = plain[at++];
                         if (progress) {
                             const int percent = static_cast<int>(at * 100 / plain.size());
                             if (percent > shown) progress(shown = percent);
                         }
                         return true;
                     });
    return out;
}

RecordedMacro DecodeMacroFile(std::string_view bytes, const std::string& name) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMacroMagic, 4) != 0)
        throw ENoSuchMacro(name + " is not a valid MagicMacros-file!");
    const int32_t count = GetI32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4);
    // Must come before the widening to unsigned, which would turn -1 into an enormous size.
    if (count < 0) throw ERangeError(kCountMustBePositive);
    if (count > kMacroCapacity) throw ERangeError(kWriteBeyondBuffers);
    const std::string_view stream = bytes.substr(8);
    const uint64_t plainSize = static_cast<uint64_t>(count) * kRecordPairSize;
    // The largest count, 100,001, means 29,200,292 plain bytes and so needs a stream of at least
    // 608,340 bytes.
    if (!CanHold(stream.size(), plainSize)) throw ERangeError(kReadBeyondFile);
    return Unpack(Decompress(stream, plainSize, {}), static_cast<size_t>(count));
}

void WriteMacroFile(const std::filesystem::path& file, const RecordedMacro& macro,
                    const MacroProgress& progress) {
    // Encoded outside the try block, so an ERangeError reaches the caller as it is and only a
    // failed write becomes ESaveError.
    const std::string bytes = EncodeMacroFile(macro, progress);
    try {
        platform::WriteFileAtomicallyOwnerOnly(file, bytes);
    } catch (const std::exception&) {
        throw ESaveError(kUnableToSaveMacro);
    }
}

RecordedMacro ReadMacroFile(const std::filesystem::path& file, const MacroProgress& progress) {
    bool found = false;
    const std::string bytes = ReadWholeFile(file, found);
    if (!found) throw ENoSuchMacro("File not found: " + file.string());
    // The only progress call of a load: it comes once the bytes are read, and decoding after it
    // can still throw.
    if (progress) progress(100);
    return DecodeMacroFile(bytes, file.string());
}

RecordedMacro ReadVisualHelpEntry(std::string_view bytes, const std::string& name, int32_t id) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kVisualHelpMagic, 4) != 0)
        throw ENoSuchVHFile(name + " is not a valid VisualHelp-File!");
    const int32_t entries = GetI32(b + 4);
    const int32_t directorySize = GetI32(b + 8);
    if (entries < 0) throw ERangeError(kCountMustBePositive);
    // The subtraction cannot wrap, because fewer than 12 bytes were refused above.
    if (directorySize < 0 || static_cast<uint64_t>(directorySize) > bytes.size() - 12)
        throw ERangeError(kReadBeyondFile);
    const uint64_t directoryPlain = static_cast<uint64_t>(entries) * kVisualHelpEntrySize;
    if (!CanHold(static_cast<uint64_t>(directorySize), directoryPlain))
        throw ERangeError(kReadBeyondFile);
    const std::vector<uint8_t> directory =
        Decompress(bytes.substr(12, static_cast<size_t>(directorySize)), directoryPlain, {});
    const uint64_t dataStart = 12 + static_cast<uint64_t>(directorySize);
    const uint64_t dataSize = bytes.size() - dataStart;
    // Offsets must rise and stay within the file, counts within the capacity.
    int64_t previous = 0;
    // The whole directory is checked before the search, so one bad entry fails the call even when
    // another ID was asked for.
    for (int32_t i = 0; i < entries; ++i) {
        const uint8_t* e = directory.data() + static_cast<size_t>(i) * kVisualHelpEntrySize;
        const int32_t offset = GetI32(e + 260);
        const int32_t count = GetI32(e + 264);
        // previous starts at 0, so a negative offset is refused before the cast to unsigned. Equal
        // offsets pass and describe an entry without data.
        if (offset < previous || static_cast<uint64_t>(offset) > dataSize)
            throw ERangeError(kReadBeyondFile);
        if (count < 0) throw ERangeError(kCountMustBePositive);
        if (count > kMacroCapacity) throw ERangeError(kWriteBeyondBuffers);
        previous = offset;
    }
    for (int32_t i = 0; i < entries; ++i) {
        const uint8_t* e = directory.data() + static_cast<size_t>(i) * kVisualHelpEntrySize;
        // When an ID occurs twice, the first entry wins.
        if (GetI32(e + 20) != id) continue;
        const uint64_t from = static_cast<uint64_t>(GetI32(e + 260));
        // With a directory of 100 bytes and offsets 0 and 500, the first entry's data fill bytes
        // 112 to 611 of the file and the second's start at 612. The rising offsets checked above
        // keep to - from from wrapping.
        const uint64_t to = i + 1 < entries
                                ? static_cast<uint64_t>(GetI32(e + kVisualHelpEntrySize + 260))
                                : dataSize;
        const int32_t count = GetI32(e + 264);
        const uint64_t plainSize = static_cast<uint64_t>(count) * kRecordPairSize;
        if (!CanHold(to - from, plainSize)) throw ERangeError(kReadBeyondFile);
        const std::string_view stream =
            bytes.substr(static_cast<size_t>(dataStart + from), static_cast<size_t>(to - from));
        return Unpack(Decompress(stream, plainSize, {}), static_cast<size_t>(count));
    }
    throw ENoSuchMacro("No macro with ID=" + std::to_string(id) + " found.");
}

// A missing file throws ENoSuchVHFile, but an unknown ID in a good file throws ENoSuchMacro.
RecordedMacro ReadVisualHelpFile(const std::filesystem::path& file, int32_t id) {
    bool found = false;
    const std::string bytes = ReadWholeFile(file, found);
    if (!found) throw ENoSuchVHFile("File not found: " + file.string());
    return ReadVisualHelpEntry(bytes, file.string(), id);
}

}  // namespace lks::shell
