#pragma once

// A text file opened for import with its encoding taken from its byte-order mark: UTF-16 in
// either byte order is decoded to UTF-8, a UTF-8 mark is passed over, and a file without a
// mark is read byte for byte (UTF-8, or Windows-1252 where it is not).

#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>

namespace lks::transfer {

enum class TextEncoding { Bytes, Utf8, Utf16Le, Utf16Be };

class ImportTextFile {
  public:
    explicit ImportTextFile(const std::filesystem::path& file);

    // False when the file cannot be opened.
    bool IsOpen() const { return open_; }
    TextEncoding Encoding() const { return encoding_; }
    // The text after the byte-order mark, as UTF-8 for a UTF-16 file.
    std::istream& Stream();

  private:
    std::ifstream file_;
    std::istringstream decoded_;
    TextEncoding encoding_ = TextEncoding::Bytes;
    bool open_ = false;
};

}  // namespace lks::transfer
