/*
 * Keeps the text history of sent faxes. FaxResultLog collects the lines of one job, FaxHistory
 * puts such entries in front of the older ones, and the two file functions load and store the
 * lines. An entry starts with an empty line followed by its fax file, and trimming and deleting
 * rely on that shape. Removing lines also deletes the archived fax files they name.
 */
#include "fax/fax_logs.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/atomic_file.h"

namespace lks::fax {

namespace fs = std::filesystem;

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool HasFxfExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".fxf";
}

}  // namespace

std::vector<std::string> ReadFaxLogLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A file that cannot be opened ends the loop at once and gives an empty list. Since the stream
    // is binary, the CR of each stored line end has to be taken off here.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

void WriteFaxLogLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    platform::WriteFileAtomicallyOwnerOnly(path, text);
}

// ParseResendLine takes these lines apart again by position, so the 17 characters of the prefix
// and the angle brackets must stay in step with it.
std::string TransmissionLine(std::string_view number, std::string_view recipient, bool success,
                             std::string_view when) {
    std::string line = "Transmission to: ";
    line += number;
    line += " <";
    line += recipient;
    line += success ? "> successful on " : "> failed on ";
    line += when;
    return line;
}

void FaxResultLog::Start(std::string_view fax_file) {
    lines_.clear();
    // The empty line separates this entry from the one above it.
    lines_.emplace_back();
    lines_.emplace_back(fax_file);
}

void FaxResultLog::Ended(std::string_view number, std::string_view recipient, bool success,
                         std::string_view when) {
    lines_.push_back(TransmissionLine(number, recipient, success, when));
}

void FaxResultLog::Finished(int code, std::string_view message) {
    if (code != 0) lines_.emplace_back(message);
}

ResendData ParseResendLine(std::string_view line) {
    ResendData data;
    const std::size_t lt = line.find('<');
    const std::size_t gt = line.find('>');
    constexpr std::size_t kNumberStart = 17;  // just after "Transmission to: "
    // Requires at least one character of number, which also keeps substr in range and the
    // subtraction from wrapping. "Transmission to: 555 0100 <Office> failed on ..." has its '<' at
    // 26 and gives "555 0100" and "Office".
    if (lt != std::string_view::npos && lt > kNumberStart) {
        data.phone = std::string(Trimmed(line.substr(kNumberStart, lt - kNumberStart)));
        if (gt != std::string_view::npos && lt < gt)
            data.recipient = std::string(Trimmed(line.substr(lt + 1, gt - lt - 1)));
    }
    return data;
}

FaxHistory::FaxHistory(fs::path archive_dir) : archive_dir_(std::move(archive_dir)) {}

void FaxHistory::AddEntry(const std::vector<std::string>& entry) {
    lines_.insert(lines_.begin(), entry.begin(), entry.end());
}

// Decides which file a line allows to be deleted: an absolute .fxf path directly inside the
// archive folder. Both folders are resolved first, so ".." or a linked folder cannot disguise
// another place.
std::optional<fs::path> FaxHistory::ArchiveFileOf(std::string_view line) const {
    if (line.empty() || archive_dir_.empty()) return std::nullopt;
    const fs::path path(line);
    if (!path.is_absolute() || !HasFxfExtension(path)) return std::nullopt;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(archive_dir_, ec);
    if (ec) return std::nullopt;
    const fs::path parent = fs::weakly_canonical(path.parent_path(), ec);
    if (ec || parent != folder) return std::nullopt;
    // The link itself is examined, not its target, so a symbolic link is left alone.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return std::nullopt;
    return path;
}

void FaxHistory::RemoveLines(std::size_t first, std::size_t end) {
    assert(first <= end && end <= lines_.size());
    // Files go first because the lines hold their names. A failed removal is ignored and the line
    // still disappears.
    for (std::size_t i = end; i > first; --i) {
        if (auto file = ArchiveFileOf(lines_[i - 1])) {
            std::error_code ec;
            fs::remove(*file, ec);
        }
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
}

// With entries of three lines, nine lines and a limit of 7, the cut moves from 7 to the empty line
// at 6 and six lines stay. If the newest entry alone exceeds the limit, everything goes.
void FaxHistory::Trim(std::size_t max_lines) {
    if (lines_.size() <= max_lines) return;
    // Cut before the entry that the limit would split: entries start with an empty line.
    std::size_t cut = max_lines;
    while (cut > 0 && !lines_[cut].empty()) --cut;
    RemoveLines(cut, lines_.size());
}

// Climbs from any line of an entry to its file line, stopping at a line that names the archive
// folder or just below a separator.
std::size_t FaxHistory::FileLineOf(std::size_t line) const {
    assert(line < lines_.size());
    const std::string folder = archive_dir_.string();
    while (line > 0) {
        if (!folder.empty() && lines_[line].find(folder) != std::string::npos) break;
        if (lines_[line - 1].size() <= 1) break;
        --line;
    }
    return line;
}

void FaxHistory::DeleteEntry(std::size_t file_line) {
    assert(file_line < lines_.size());
    std::size_t end = file_line;
    while (end < lines_.size() && !lines_[end].empty()) ++end;
    // Stops before the next empty line, which belongs to the following entry.
    RemoveLines(file_line, end);
}

void FaxHistory::DeleteAll() {
    // Goes through RemoveLines so that the archived files are deleted too.
    RemoveLines(0, lines_.size());
}

}  // namespace lks::fax
