#pragma once

// Recorded macros: the events of a recording with a description of the window each one met,
// stored LZHUF-compressed (platform/lzh_coder.h) in "<name>.mcr" files; and the reader of
// numbered "VisualHelp" macros in ".vhf" files.
//
// Macro file (.mcr, "MM2"), little-endian:
//
// OFFSET | SIZE      | MEANING
// 0      | 4         | "MM2" and a NUL byte
// 4      | 4         | i32 N, the number of events (0 to 100,001)
// 8      | to end    | LZHUF stream of N x 292 bytes: the N events (20 bytes each), then the
//        |           | N window records (272 bytes each), in the same order
//
// Event (20 bytes):
//
// OFFSET | SIZE | MEANING
// 0      | 4    | u32 message: 0x100 key down, 0x101 key up; 0x200 mouse move, 0x201/0x202
//        |      | left button down/up, 0x203 left double click, 0x204-0x206 right,
//        |      | 0x207-0x209 middle (down, up, double click)
// 4      | 4    | u32: the key code for keys, the screen x for the mouse
// 8      | 4    | u32: the keyboard modifiers for keys, the screen y for the mouse
// 12     | 4    | u32 time: milliseconds since the recording started
// 16     | 4    | u32: the character typed (a code point, 0 for none) for keys, the keyboard
//        |      | modifiers for the mouse
//
// Window record (272 bytes), the window under the mouse when the event happened:
//
// OFFSET | SIZE | MEANING
// 0      | 41   | class name of the window, NUL-terminated (40 characters at most)
// 41     | 81   | its caption, NUL-terminated (80 at most)
// 122    | 2    | padding (0)
// 124    | 4    | i32 tag of the window: a hash of its name, 0 when unnamed
// 128    | 4    | i32 tag of the control under the mouse inside it (a hash of its name path
//        |      | in the window), 0 when none
// 132    | 4    | i32 screen x of that control, else of the window
// 136    | 4    | i32 screen y, likewise
// 140    | 41   | class name of the window's owner window
// 181    | 81   | caption of the owner window
// 262    | 2    | padding (0)
// 264    | 4    | i32 screen x of the owner window
// 268    | 4    | i32 screen y of the owner window
//
// VisualHelp file (.vhf, "VH2"), little-endian:
//
// OFFSET | SIZE   | MEANING
// 0      | 4      | "VH2" and a NUL byte
// 4      | 4      | i32 M, the number of entries
// 8      | 4      | i32 D, the size of the compressed directory
// 12     | D      | LZHUF stream of M directory entries of 268 bytes
// 12 + D | to end | the entries' compressed event data
//
// Directory entry (268 bytes): i32 ID at 20; i32 offset of the entry's data from 12 + D at
// 260; i32 event count K at 264; the other bytes are not read. An entry's data run to the next
// entry's offset (the last to the end of the file) and decompress into K x 292 bytes laid out
// as in the macro file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lks::shell {

// "File not found: " + name; name + " is not a valid MagicMacros-file!"; "No macro with
// ID=%d found."
class ENoSuchMacro : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
// "File not found: " + name; name + " is not a valid VisualHelp-File!"
class ENoSuchVHFile : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
// "Unable to load macro."
class ELoadError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
// "Unable to save macro."
class ESaveError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The counts: "Count must be positive !" and the buffer and file limits.
class ERangeError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kUnableToSaveMacro = "Unable to save macro.";
inline constexpr const char* kUnableToLoadMacro = "Unable to load macro.";
inline constexpr const char* kCountMustBePositive = "Count must be positive !";
inline constexpr const char* kReadBeyondBuffers = "Unable to read beyond end of buffers !";
inline constexpr const char* kWriteBeyondBuffers = "Unable to write beyond end of buffers !";
inline constexpr const char* kReadBeyondFile = "Unable to read beyond end of file !";

// The recording buffers hold this many events.
inline constexpr int32_t kMacroCapacity = 100001;
inline constexpr size_t kMacroEventSize = 20;
inline constexpr size_t kWindowRecordSize = 272;
inline constexpr size_t kVisualHelpEntrySize = 268;

enum MacroMessage : uint32_t {
    kKeyDown = 0x100,
    kKeyUp = 0x101,
    kMouseMove = 0x200,
    kLeftDown = 0x201,
    kLeftUp = 0x202,
    kLeftDouble = 0x203,
    kRightDown = 0x204,
    kRightUp = 0x205,
    kRightDouble = 0x206,
    kMiddleDown = 0x207,
    kMiddleUp = 0x208,
    kMiddleDouble = 0x209,
};

struct MacroEvent {
    uint32_t message = 0;
    uint32_t paramL = 0;
    uint32_t paramH = 0;
    uint32_t time = 0;
    uint32_t extra = 0;

    bool IsKey() const { return message >= 256 && message <= 264; }
    bool IsMouse() const { return message >= 512 && message <= 522; }
    bool operator==(const MacroEvent&) const = default;
};

struct WindowRecord {
    std::string className;  // 40 characters at most
    std::string text;       // 80 at most
    int32_t windowTag = 0;
    int32_t controlTag = 0;
    int32_t x = 0;
    int32_t y = 0;
    std::string ownerClassName;
    std::string ownerText;
    int32_t ownerX = 0;
    int32_t ownerY = 0;
    bool operator==(const WindowRecord&) const = default;
};

struct RecordedMacro {
    std::vector<MacroEvent> events;
    std::vector<WindowRecord> windows;  // one per event
};

// Reports the percentage done, only when it grows.
using MacroProgress = std::function<void(int percent)>;

// The file's bytes: header and compressed records. Throws ERangeError for a count below 0 or
// above the capacity.
std::string EncodeMacroFile(const RecordedMacro& macro, const MacroProgress& progress = {});
// Reads a macro file's bytes; `name` goes into the messages. Everything is checked before
// anything is decompressed: the magic (ENoSuchMacro), the count (ERangeError), that the
// compressed data can hold that many records at all (ERangeError "Unable to read beyond end
// of file !"); a stream that does not decode to exactly N records throws ELoadError.
RecordedMacro DecodeMacroFile(std::string_view bytes, const std::string& name);

// Writes the macro file readable by its owner only, in one step (ESaveError on failure).
void WriteMacroFile(const std::filesystem::path& file, const RecordedMacro& macro,
                    const MacroProgress& progress = {});
// Reads a macro file (ENoSuchMacro "File not found: " + name when it is missing).
RecordedMacro ReadMacroFile(const std::filesystem::path& file, const MacroProgress& progress = {});

// One entry of a VisualHelp file, checked (offsets within the file, counts within the
// capacity) before anything but the directory is decompressed.
RecordedMacro ReadVisualHelpEntry(std::string_view bytes, const std::string& name, int32_t id);
RecordedMacro ReadVisualHelpFile(const std::filesystem::path& file, int32_t id);

// The window records' fixed layout.
std::array<uint8_t, kWindowRecordSize> PackWindowRecord(const WindowRecord& record);
WindowRecord UnpackWindowRecord(const uint8_t* bytes);

}  // namespace lks::shell
