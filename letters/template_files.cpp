/*
 * Maps descriptions to files in a folder and lists, renames and deletes them. Lookups read the
 * directory itself and accept the extension in any letter case, while new paths are built with the
 * extension exactly as given. Questions and failures go through the dialogs object, and file
 * operations report by error code so that a refusal can be shown to the user. A rename or deletion
 * answers true when the file was really moved or removed.
 */
#include "letters/template_files.h"

#include <QString>
#include <algorithm>
#include <system_error>

#include "platform/dialogs.h"
#include "platform/path_text.h"

namespace lks::letters {

namespace fs = std::filesystem;

namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The extension is compared with its dot, so "Memo.tpt" matches ".TPT" and "Memo.old.TPT" has the
// stem "Memo.old".
bool SameExtension(const fs::path& file, std::string_view extension) {
    return QString::fromStdString(file.extension().string())
               .compare(
                   QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size())),
                   Qt::CaseInsensitive) == 0;
}

// The description must match the stem exactly; letter case is ignored in the extension alone. If
// several files fit, the first one the directory yields is taken, and that order is unspecified.
fs::path ExistingFile(const fs::path& folder, std::string_view description,
                      std::string_view extension) {
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, so the answer is an empty path.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path& file = entry.path();
        if (file.stem() == description && SameExtension(file, extension) &&
            entry.is_regular_file(error))
            return file;
    }
    return {};
}

void SayFailed(platform::Dialogs& dialogs, std::string text) {
    dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, std::move(text)});
}

}  // namespace

std::vector<std::string> ListDescriptions(const fs::path& folder, std::string_view extension) {
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && SameExtension(entry.path(), extension))
            out.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified, so the names are sorted here. The comparison is by bytes,
    // which puts "Zebra" before "apple".
    std::ranges::sort(out);
    return out;
}

fs::path FindDescriptionFile(const fs::path& folder, std::string_view description,
                             std::string_view extension) {
    return ExistingFile(folder, description, extension);
}

fs::path DescriptionFile(const fs::path& folder, std::string_view description,
                         std::string_view extension) {
    // The extension is appended as text because a description may hold a dot: "Dr. Smith" becomes
    // "Dr. Smith.LHD", where replace_extension would cut it to "Dr.LHD".
    return folder / (std::string(description) + std::string(extension));
}

// No, Cancel and any other result all count as a refusal.
bool ConfirmOverwrite(platform::Dialogs& dialogs, std::string_view description) {
    return dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::YesNoCancel,
                                Quoted(description) +
                                    " already exists.\nDo you want to overwrite the current "
                                    "copy?\n\n",
                                Quoted(description) + " Exists"}) == platform::DialogResult::Yes;
}

bool CheckDescriptionName(platform::Dialogs& dialogs, std::string_view description) {
    // The description is joined to the folder path later, and joining an absolute path would
    // discard the folder altogether.
    if (platform::NamesFileInItsFolder(description)) return true;
    SayFailed(dialogs, Quoted(description) + " cannot be a description. Use letters and digits.");
    return false;
}

bool RenameDescription(platform::Dialogs& dialogs, const fs::path& folder,
                       std::string_view extension, std::string_view from, std::string_view to) {
    // An empty or unchanged name ends quietly, with no message.
    if (to.empty() || from == to) return false;
    const fs::path source = ExistingFile(folder, from, extension);
    if (source.empty()) return false;
    if (!CheckDescriptionName(dialogs, to)) return false;
    // Looked up before the move, because afterwards the moved file itself would be found. If
    // "Note.tpt" exists and the target is "Note.TPT" on a case-sensitive file system, the move
    // does not replace it, so it is removed separately below.
    const fs::path existing = ExistingFile(folder, to, extension);
    if (!existing.empty() && !ConfirmOverwrite(dialogs, to)) return false;
    // The move comes first and replaces a file of the same name in one step, so a failure
    // leaves both descriptions as they were.
    const fs::path target = DescriptionFile(folder, to, extension);
    std::error_code error;
    fs::rename(source, target, error);
    if (error) {
        SayFailed(dialogs, Quoted(from) + " could not be renamed to " + Quoted(to) + ": " +
                               error.message() + ". Check that the folder " + folder.string() +
                               " can be written.");
        return false;
    }
    // The replaced description's file had its extension in another letter case.
    if (!existing.empty() && existing != target) fs::remove(existing, error);
    // The answer is about the move; a failure to remove the replaced file does not change it.
    return true;
}

bool DeleteDescription(platform::Dialogs& dialogs, const fs::path& folder,
                       std::string_view extension, std::string_view description) {
    if (dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::YesNoCancel,
                             " Permanently delete " + Quoted(description) + " ?\n",
                             "Delete " + Quoted(description) + "?"}) != platform::DialogResult::Yes)
        return false;
    // Looked up after the question, so a file that disappeared while the box was open gives false
    // without a message.
    const fs::path file = ExistingFile(folder, description, extension);
    if (file.empty()) return false;
    std::error_code error;
    // remove() gives false without an error when the file is already gone, so that case is not
    // reported as a failure.
    const bool removed = fs::remove(file, error);
    if (error)
        SayFailed(dialogs, Quoted(description) + " could not be deleted: " + error.message() +
                               ". Check that the folder " + folder.string() + " can be written.");
    return removed;
}

}  // namespace lks::letters
