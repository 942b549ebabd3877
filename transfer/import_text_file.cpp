/*
 * Opens a file and looks at its first three bytes to decide how its text is to be read. A file
 * with a UTF-16 mark is decoded into memory as a whole, while other files are streamed from disk;
 * Stream hands out whichever of the two applies.
 */
#include "transfer/import_text_file.h"

#include <iterator>
#include <string>

#include "platform/utf16.h"

namespace lks::transfer {

namespace {

// Joins byte pairs into UTF-16 units: 41 00 gives 0x0041 when the low byte comes first, 00 41 when
// the high byte does.
std::u16string Units(const std::string& bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // An odd last byte is no whole unit and is left out.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return units;
}

}  // namespace

ImportTextFile::ImportTextFile(const std::filesystem::path& file)
    : file_(file, std::ios::binary), open_(file_.is_open()) {
    if (!open_) return;
    char mark[3] = {};
    file_.read(mark, 3);
    const std::streamsize got = file_.gcount();
    const auto byte = [&mark](int i) { return static_cast<unsigned char>(mark[i]); };
    // A file shorter than three bytes leaves the stream in a failed state, and without this the
    // reads that follow would give nothing.
    file_.clear();
    if (got == 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        encoding_ = TextEncoding::Utf8;
        return;
    }
    if (got >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        encoding_ = byte(0) == 0xFE ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
        file_.seekg(2);
        const std::string bytes((std::istreambuf_iterator<char>(file_)),
                                std::istreambuf_iterator<char>());
        decoded_.str(platform::Utf16ToUtf8(Units(bytes, encoding_ == TextEncoding::Utf16Be)));
        return;
    }
    file_.seekg(0);
}

std::istream& ImportTextFile::Stream() {
    if (encoding_ == TextEncoding::Utf16Le || encoding_ == TextEncoding::Utf16Be) return decoded_;
    return file_;
}

}  // namespace lks::transfer
