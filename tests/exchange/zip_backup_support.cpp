/*
 * Supplies the backup tests with a scratch program folder, scripted answers to overwrite
 * questions, and archives with freely chosen entries. ProgramTree lays out the folders that the
 * backup code is given, and Put fills them. WriteRawArchive goes to libzip directly and past
 * ZipFiles, so tests can store names and links that a restore has to refuse.
 */
#include "tests/exchange/zip_backup_support.h"

#include <sys/stat.h>
#include <zip.h>

#include "exchange/zip_archive.h"

#include <filesystem>
#include <stdexcept>

namespace lks::exchange::testing {

// Each folder string ends in a slash, so tests can append a file name directly. The program folder
// is the scratch root itself and needs no entry in the list of folders to create.
ProgramTree::ProgramTree() {
    const std::string base = root.path().string() + "/";
    folders.program = base;
    folders.data = base + "Data/";
    folders.address_books = base + "AddBooks/";
    folders.config = base + "Config/";
    folders.templates = base + "Templates/";
    folders.reports = base + "Reports/";
    folders.layouts = base + "Layouts/";
    folders.email_books = base + "EmailBooks/";
    folders.fax_books = base + "FaxBooks/";
    folders.filters = base + "Filters/";
    for (const std::string* f : {&folders.data, &folders.address_books, &folders.config,
                                 &folders.templates, &folders.reports, &folders.layouts,
                                 &folders.email_books, &folders.fax_books, &folders.filters})
        std::filesystem::create_directories(*f);
}

// The name must be relative: path's / operator would drop the root in front of an absolute one. An
// existing file gets the new contents.
std::string ProgramTree::Put(const std::string& relative, const std::string& contents) {
    const auto path = root.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    lks::testing::WriteText(path, contents);
    return path.string();
}

// Records the question before it answers. An All or NoToAll is not remembered here; the restore
// has to stop asking by itself.
OverwriteAnswer RecordingEvents::PromptForOverwrite(const std::string& path) {
    asked.push_back(path);
    if (answers.empty()) return OverwriteAnswer::Yes;
    const OverwriteAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

void WriteRawArchive(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::string& comment, const std::string& link) {
    int code = 0;
    const lks::exchange::ZipFunctions& zip = lks::exchange::Zip();
    zip_t* archive = zip.zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) throw std::runtime_error("zip_open failed");
    zip.zip_set_archive_comment(archive, comment.data(), static_cast<zip_uint16_t>(comment.size()));
    for (const auto& [name, contents] : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it in zip_close, so the
        // entries must live until then; the loop therefore refers to them and makes no copies.
        zip_source_t* source = zip.zip_source_buffer(archive, contents.data(), contents.size(), 0);
        const zip_int64_t index = zip.zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0) throw std::runtime_error(zip.zip_strerror(archive));
        // The Unix mode sits in the upper 16 bits of the attributes. The contents of such an entry
        // are the path that the link points to.
        if (name == link)
            zip.zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                 ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // The archive is written to disk here, so errors in reading or writing the data show up at
    // this call.
    if (zip.zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

}  // namespace lks::exchange::testing
