/*
 * Finds a program's version by parsing its ELF file as plain data. ReadFileVersionInfo goes from
 * the identification bytes to the header, the section table and the section name table, then hands
 * each section with the wanted name to FindVersionNote. ElfFile refuses reads beyond the file's
 * end, and a structure that does not hold up ends in an all-zero result. RunningProgramVersion
 * treats that result as unread and falls back to the compiled numbers.
 */
#include "platform/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/posix_io.h"
#include "platform/version.h"

namespace lks::platform {

namespace {

// Section tables and name tables larger than this are not believed.
constexpr std::uint64_t kMaxTableBytes = 16u << 20;
constexpr std::uint64_t kMaxNoteSectionBytes = 1u << 20;

// A program file read at checked offsets.
class ElfFile {
  public:
    // When the file cannot be opened or is not a regular file, size_ stays 0 and Read refuses
    // every request for one or more bytes.
    explicit ElfFile(const std::filesystem::path& path)
        : fd_(OpenFile(path, O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_.Get() >= 0 && ::fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<std::uint64_t>(st.st_size);
    }

    // `count` bytes at `offset`, or nothing when they lie outside the file.
    std::optional<std::vector<unsigned char>> Read(std::uint64_t offset,
                                                   std::uint64_t count) const {
        // Subtracting avoids the overflow that offset + count could have with values taken from
        // the file. With a size of 100, an offset of 90 and a count of 20, 20 > 10 refuses the
        // read.
        if (offset > size_ || count > size_ - offset) return std::nullopt;
        std::vector<unsigned char> bytes(count);
        if (ReadFullyAt(fd_.Get(), std::as_writable_bytes(std::span(bytes)),
                        static_cast<std::int64_t>(offset)) != count)
            return std::nullopt;
        return bytes;
    }

  private:
    UniqueFd fd_;
    std::uint64_t size_ = 0;
};

// Reads from the highest byte down, so the bytes 34 12 with width 2 give 0x1234. There is no
// bounds check here: the caller makes sure that at + width lies within `bytes`.
std::uint64_t Little(const std::vector<unsigned char>& bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
    return value;
}

// Where the fields of the two ELF classes lie.
struct Layout {
    int word;  // width of addresses and offsets
    std::size_t headerSize, shoff, shentsize, shnum, shstrndx;
    std::size_t sectionSize, nameAt, linkAt, offsetAt, sizeAt;
};
// The values follow the order of Layout's fields. Name and link are 4 bytes wide in both classes,
// so only addresses, offsets and sizes depend on `word`.
constexpr Layout kElf32{4, 52, 0x20, 0x2E, 0x30, 0x32, 40, 0, 24, 16, 20};
constexpr Layout kElf64{8, 64, 0x28, 0x3A, 0x3C, 0x3E, 64, 0, 40, 24, 32};

struct Section {
    std::uint32_t name;
    std::uint32_t link;
    std::uint64_t offset;
    std::uint64_t size;
};

Section SectionAt(const std::vector<unsigned char>& table, std::size_t at, const Layout& l) {
    return {static_cast<std::uint32_t>(Little(table, at + l.nameAt, 4)),
            static_cast<std::uint32_t>(Little(table, at + l.linkAt, 4)),
            Little(table, at + l.offsetAt, l.word), Little(table, at + l.sizeAt, l.word)};
}

// Each note is a 12-byte head (name size, description size, type), then the name and the
// description, each padded to 4 bytes. A name of 5 bytes and a description of 16 at offset 0 put
// the name at 12, the description at 20 and the next note at 36.
std::optional<FileVersionInfo> FindVersionNote(const std::vector<unsigned char>& notes) {
    // The length comes from sizeof, so the terminating NUL counts, as it does in a note's name
    // size.
    constexpr std::string_view wanted(kVersionNoteName, sizeof(kVersionNoteName));
    // Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. In 64 bits, a 32-bit size near its
    // maximum does not wrap to a small number.
    auto padded = [](std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; };
    std::uint64_t at = 0;
    // The size test comes first because the unsigned subtraction would wrap for fewer than 12
    // bytes.
    while (notes.size() >= 12 && at <= notes.size() - 12) {
        const std::uint64_t nameSize = Little(notes, at, 4);
        const std::uint64_t descSize = Little(notes, at + 4, 4);
        const std::uint64_t type = Little(notes, at + 8, 4);
        const std::uint64_t nameAt = at + 12;
        const std::uint64_t descAt = nameAt + padded(nameSize);
        // A note that overruns the section gives no usable start for the next one, so the search
        // stops.
        if (descAt > notes.size() || padded(descSize) > notes.size() - descAt) break;
        const std::string_view name(reinterpret_cast<const char*>(notes.data() + nameAt), nameSize);
        // Four numbers of 4 bytes each need 16 bytes; a longer description is accepted and its
        // rest ignored.
        if (type == kVersionNoteType && name == wanted && descSize >= 16) {
            auto number = [&](int i) {
                // Keeps the low 16 bits of the stored 32-bit number.
                return static_cast<std::uint16_t>(Little(notes, descAt + 4 * i, 4));
            };
            return FileVersionInfo{number(0), number(1), number(2), number(3)};
        }
        at = descAt + padded(descSize);
    }
    return std::nullopt;
}

}  // namespace

FileVersionInfo ReadFileVersionInfo(const std::filesystem::path& file) {
    const ElfFile elf(file);
    // Byte 4 of the identification is the class (1 for 32-bit, 2 for 64-bit), and byte 5 is the
    // byte order, where 1 means little-endian.
    const auto ident = elf.Read(0, 16);
    if (!ident ||
        std::memcmp(ident->data(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        (*ident)[5] != 1)
        return {};
    const Layout& l = (*ident)[4] == 2 ? kElf64 : kElf32;
    if ((*ident)[4] != 1 && (*ident)[4] != 2) return {};

    const auto header = elf.Read(0, l.headerSize);
    if (!header) return {};
    const std::uint64_t shoff = Little(*header, l.shoff, l.word);
    const std::uint64_t entrySize = Little(*header, l.shentsize, 2);
    std::uint64_t count = Little(*header, l.shnum, 2);
    std::uint64_t namesIndex = Little(*header, l.shstrndx, 2);
    // Entries may be larger than the known fields: the table is stepped through by entrySize,
    // while SectionAt reads only the fields it knows.
    if (shoff == 0 || entrySize < l.sectionSize) return {};

    // Section 0 holds the real count and name-table index when they do not fit the header.
    const auto first = elf.Read(shoff, l.sectionSize);
    if (!first) return {};
    const Section zero = SectionAt(*first, 0, l);
    if (count == 0) count = zero.size;
    if (namesIndex == 0xFFFF) namesIndex = zero.link;
    // Dividing the limit keeps count * entrySize from overflowing. With 64-byte entries at most
    // 262144 sections are accepted.
    if (count == 0 || namesIndex >= count || count > kMaxTableBytes / entrySize) return {};

    const auto table = elf.Read(shoff, count * entrySize);
    if (!table) return {};
    const Section names = SectionAt(*table, namesIndex * entrySize, l);
    if (names.size > kMaxTableBytes) return {};
    const auto nameTable = elf.Read(names.offset, names.size);
    if (!nameTable) return {};

    constexpr std::string_view wanted = kVersionNoteSection;
    // Section 0 is a reserved entry, so the search starts at 1.
    for (std::uint64_t i = 1; i < count; ++i) {
        const Section section = SectionAt(*table, i * entrySize, l);
        if (section.name >= nameTable->size()) continue;
        const char* name = reinterpret_cast<const char*>(nameTable->data() + section.name);
        const std::size_t room = nameTable->size() - section.name;
        // strnlen stops at the end of the name table even if the last name has no NUL.
        if (std::string_view(name, strnlen(name, room)) != wanted) continue;
        if (section.size > kMaxNoteSectionBytes) continue;
        const auto notes = elf.Read(section.offset, section.size);
        // An unreadable section is passed over, not fatal, as a later one of the same name may
        // still hold the note.
        if (!notes) continue;
        if (auto info = FindVersionNote(*notes)) return *info;
    }
    return {};
}

FileVersionInfo RunningProgramVersion() {
    FileVersionInfo info = ReadFileVersionInfo("/proc/self/exe");
    // A file whose note holds four zeros looks the same as one that could not be read, and takes
    // the compiled numbers too.
    if (info == FileVersionInfo{}) {
        const CompiledVersion compiled = CompiledVersionNote();
        info = {static_cast<std::uint16_t>(compiled.major),
                static_cast<std::uint16_t>(compiled.minor),
                static_cast<std::uint16_t>(compiled.release),
                static_cast<std::uint16_t>(compiled.build)};
    }
    return info;
}

std::string VersionText(const FileVersionInfo& info) {
    return std::to_string(info.major) + "." + std::to_string(info.minor);
}

std::string ReleaseText(const FileVersionInfo& info) {
    return std::to_string(info.release);
}

// A file without a readable version gives "0.0" here, and "0" from GetFileReleaseText.
std::string GetFileVersionText(const std::filesystem::path& file) {
    return VersionText(ReadFileVersionInfo(file));
}

std::string GetFileReleaseText(const std::filesystem::path& file) {
    return ReleaseText(ReadFileVersionInfo(file));
}

}  // namespace lks::platform
