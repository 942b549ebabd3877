#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::fax {

// The result log ("FaxRslt.Log") and the history log ("faxhist.log"): plain text, CR LF line
// ends, one line per item. One entry is the lines of one transmission:
//
// LINE | CONTENT
// 1    | empty
// 2    | the full path of the archive FXF file that was sent
// 3    | "Transmission to: " number " <" recipient "> successful on " (or "> failed on ") when
// 4    | the engine's message for the result code, only when the code is not 0
//
// The history holds entries newest first.

inline constexpr char kFaxResultLogName[] = "FaxRslt.Log";
inline constexpr char kFaxHistoryLogName[] = "faxhist.log";

// Reads a log's lines (CR LF or LF ends); an empty list when the file is missing.
std::vector<std::string> ReadFaxLogLines(const std::filesystem::path& path);
// Writes the lines whole with CR LF ends; platform::FileWriteError on failure.
void WriteFaxLogLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

// "Transmission to: 5551234 <Ann> successful on 12/13/26 10:00:00".
std::string TransmissionLine(std::string_view number, std::string_view recipient, bool success,
                             std::string_view when);

// The lines of the transmission in progress.
class FaxResultLog {
  public:
    // Transmission start: the list starts again with an empty line and the archive's path.
    void Start(std::string_view fax_file);
    void Ended(std::string_view number, std::string_view recipient, bool success,
               std::string_view when);
    // Finish: a code other than 0 adds its message.
    void Finished(int code, std::string_view message);
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

// The number and recipient a past entry went to, for sending it again.
struct ResendData {
    std::string phone;
    std::string recipient;
};
// Reads them from an entry's transmission line: the number from the 18th character up to the
// first "<", the recipient between it and the first ">", both trimmed of blanks.
ResendData ParseResendLine(std::string_view line);

// The history list, and the archive files its entries name.
class FaxHistory {
  public:
    explicit FaxHistory(std::filesystem::path archive_dir);

    std::vector<std::string>& Lines() { return lines_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    const std::filesystem::path& ArchiveDir() const { return archive_dir_; }

    // Puts a result entry at the top, its lines in their order.
    void AddEntry(const std::vector<std::string>& entry);
    // Keeps the newest entries that fit in max_lines lines, cutting only between entries, and
    // deletes the archive files of the entries dropped.
    void Trim(std::size_t max_lines);
    // The file line of the entry that holds `line`: moving up until a line names a file in
    // the archive folder, the list's first line, or a line below an empty or one-character
    // line.
    std::size_t FileLineOf(std::size_t line) const;
    // Removes the entry of the file line `file_line` (the empty line before it stays) with
    // its archive file.
    void DeleteEntry(std::size_t file_line);
    // Removes every line and the archive files they name.
    void DeleteAll();
    // The path a line names when it is an existing ".fxf" file directly in the archive folder.
    std::optional<std::filesystem::path> ArchiveFileOf(std::string_view line) const;

  private:
    void RemoveLines(std::size_t first, std::size_t end);

    std::filesystem::path archive_dir_;
    std::vector<std::string> lines_;
};

}  // namespace lks::fax
