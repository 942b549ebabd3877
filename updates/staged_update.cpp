/*
 * Puts a staged update, or a saved copy of the program, in place. An install first lists the whole
 * staging folder and checks each entry, so a refused entry stops it before any file has moved. The
 * files then go one by one: the program file to its own path, the others to the same relative
 * place under the program folder. What stays behind in the staging folder is removed at the end.
 */
#include "updates/staged_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/owner_only_file.h"
#include "updates/update_descriptor.h"

namespace lks::updates {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kProgramMode = 0755;

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UpdateRefused("The file " + file.string() + " cannot be read.");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The source is read in full before the target is written, so an unreadable source leaves the
// target alone. Write errors become UpdateRefused, the one type the revert helper catches.
void ReplaceWith(const fs::path& source, const fs::path& target, mode_t mode) {
    try {
        platform::WriteFileAtomicallyWithMode(target, ReadWhole(source), mode);
    } catch (const platform::FileWriteError& e) {
        throw UpdateRefused("The file " + target.string() + " cannot be replaced: " + e.what());
    }
}

bool IsPlainFile(const fs::path& path) {
    std::error_code error;
    // The link itself is looked at, so a link to a regular file is not plain, and neither is a
    // missing path.
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

}  // namespace

void CheckStagedEntry(const fs::path& entry) {
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0)
        throw UpdateRefused("The update in " + entry.string() + " cannot be read.");
    // A second hard link would let the contents be changed under another name, so a file with a
    // link count of 2 is refused. Folders are exempt, since their count is commonly above 1.
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
        (S_ISREG(info.st_mode) && info.st_nlink != 1))
        throw UpdateRefused("The update was changed after it was made ready: " + entry.string() +
                            ".");
}

namespace {

// The staged files by their place under the staging folder; refuses anything else.
std::vector<fs::path> StagedFiles(const fs::path& staging) {
    std::error_code error;
    if (fs::symlink_status(staging, error).type() != fs::file_type::directory)
        throw UpdateRefused("There is no update waiting in " + staging.string() + ".");
    // The iteration below yields only what lies inside the folder, so the folder itself is checked
    // here.
    CheckStagedEntry(staging);
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(staging, error), end; !error && it != end;
         it.increment(error)) {
        const fs::file_type type = it->symlink_status(error).type();
        if (type != fs::file_type::directory && type != fs::file_type::regular)
            throw UpdateRefused("The update holds something that is not a plain file: " +
                                it->path().string() + ".");
        CheckStagedEntry(it->path());
        if (type == fs::file_type::directory) continue;
        files.push_back(it->path().lexically_relative(staging));
    }
    // An error while walking ends the loop early; without this test a partial list would be
    // installed as if complete.
    if (error) throw UpdateRefused("The update in " + staging.string() + " cannot be read.");
    return files;
}

}  // namespace

void InstallStagedUpdate(const fs::path& staging, const fs::path& programFolder,
                         const fs::path& programFile) {
    const std::vector<fs::path> files = StagedFiles(staging);
    for (const fs::path& file : files) {
        const fs::path source = staging / file;
        // Only a top-level entry matches: "larkspur" does, "help/larkspur" does not. It is written
        // rather than renamed so that it gets the executable mode.
        if (file == programFile.filename()) {
            ReplaceWith(source, programFile, kProgramMode);
            continue;
        }
        const fs::path target = programFolder / file;
        std::error_code error;
        // A failure here is not tested, as the rename then fails as well and overwrites the error.
        fs::create_directories(target.parent_path(), error);
        fs::rename(source, target, error);
        // A rename cannot cross file systems; the contents are then copied instead.
        if (error) ReplaceWith(source, target, platform::kPrivateFileMode);
    }
    std::error_code ignored;
    fs::remove_all(staging, ignored);
}

void RestoreProgramFile(const fs::path& saved, const fs::path& programFile) {
    if (!IsPlainFile(saved))
        throw UpdateRefused("There is no saved copy of the program in " + saved.string() + ".");
    ReplaceWith(saved, programFile, kProgramMode);
}

}  // namespace lks::updates
