/*
 * Downloads a signed descriptor and the package it describes, and unpacks package archives.
 * FetchDescriptor has to succeed first: it stores the checked descriptor in descriptor_, and
 * Verdict, RefuseDowngrade and FetchPackage read it through Descriptor, which throws a logic error
 * until then. FetchPackage accepts a file only when its size and hash match that descriptor.
 * ExtractPackage stands apart from the session and uses none of its state.
 */
#include "updates/update_session.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "exchange/zip_archive.h"
#include "platform/atomic_file.h"
#include "updates/update_signature.h"

namespace lks::updates {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty text, not an exception.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

UpdateSession::UpdateSession(Fetcher& fetcher, UpdateSource source)
    : fetcher_(fetcher), source_(std::move(source)) {}

const UpdateDescriptor& UpdateSession::FetchDescriptor(const std::string& descriptorName,
                                                       const FetchProgress& progress) {
    // Checked first because the name goes into both the address and the local paths.
    if (!IsPlainFileName(descriptorName))
        throw UpdateRefused("The update names a file that cannot be used: " + descriptorName + "." +
                            std::string(kNothingInstalled));
    fs::create_directories(source_.staging);
    const std::string address = "https://" + source_.server + "/direct/" + descriptorName;
    const fs::path file = source_.staging / descriptorName;
    const fs::path signatureFile = source_.staging / (descriptorName + ".sig");
    // Without this, a signature left by an earlier download could be taken for the one belonging
    // to the new descriptor.
    fs::remove(signatureFile);
    fetcher_.Fetch(address, file, progress);
    try {
        // A failed transfer of the signature, whatever its cause, is reported as an unsigned
        // descriptor; a failure on the descriptor itself leaves as FetchError.
        fetcher_.Fetch(address + ".sig", signatureFile, progress);
    } catch (const FetchError&) {
        throw UpdateRefused("The update information is not signed." +
                            std::string(kNothingInstalled));
    }
    const std::string text = ReadAll(file);
    if (!VerifySignature(text, ReadAll(signatureFile), source_.publicKey))
        throw UpdateRefused(
            "The update information does not carry a valid signature of Larkspur's maker." +
            std::string(kNothingInstalled));
    // Set only after the signature check and the parsing have passed, so a failed call leaves an
    // earlier descriptor in place. A later success changes the object that references returned
    // before point to.
    descriptor_ = ParseDescriptor(text);
    return *descriptor_;
}

const UpdateDescriptor& UpdateSession::Descriptor() const {
    if (!descriptor_) throw std::logic_error("The update information has not been fetched.");
    return *descriptor_;
}

VersionVerdict UpdateSession::Verdict() const {
    return CompareVersions(Descriptor().version, source_.currentVersion);
}

// Lets Same and NotComparable pass. FetchPackage does not compare versions itself, so the caller
// has to make this call before it.
void UpdateSession::RefuseDowngrade() const {
    if (Verdict() == VersionVerdict::CurrentNewer)
        throw UpdateRefused("The update's version (" + Descriptor().version +
                            ") is older than your current version (" + source_.currentVersion +
                            ")." + std::string(kNothingInstalled));
}

fs::path UpdateSession::FetchPackage(const FetchProgress& progress) {
    const UpdateDescriptor& d = Descriptor();
    fs::path file = source_.staging / d.fileName;
    fetcher_.Fetch(d.PackageAddress(), file, progress);
    std::error_code error;
    if (!fs::exists(file, error)) throw FetchError("The package did not arrive.");
    // If the size cannot be read, file_size gives the largest unsigned value, which the cast turns
    // into -1; ParseDescriptor refuses negative sizes, so that never matches.
    if (static_cast<std::int64_t>(fs::file_size(file, error)) != d.size) {
        fs::remove(file, error);
        throw UpdateRefused(std::string(kUpdateNotSuccessful));
    }
    if (Sha256OfFile(file) != d.sha256) {
        fs::remove(file, error);
        throw UpdateRefused("The downloaded file does not match the update information." +
                            std::string(kNothingInstalled));
    }
    return file;
}

// Works in two passes: the first checks the name and kind of each file entry and collects them,
// the second reads and writes. One bad name therefore stops the whole package while the folder is
// still untouched.
std::vector<fs::path> ExtractPackage(const fs::path& archive, const fs::path& folder) {
    exchange::ZipArchive zip = exchange::OpenZipArchive(archive.string(), ZIP_RDONLY);
    const zip_int64_t count = exchange::Zip().zip_get_num_entries(zip.get(), 0);
    struct Entry {
        zip_uint64_t index;
        std::string name;
        zip_uint64_t size;
    };
    std::vector<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        if (exchange::Zip().zip_stat_index(zip.get(), index, 0, &stat) != 0)
            throw UpdateRefused("The package is damaged." + std::string(kNothingInstalled));
        const std::string name = stat.name;
        // Folders are made from the paths of the files instead, so an empty folder in the archive
        // is not created.
        if (name.ends_with("/")) continue;  // a folder entry
        if (!exchange::IsSafeEntryName(name) || !exchange::IsRegularEntry(zip.get(), index))
            throw UpdateRefused(
                "The package holds a file that would be written outside its "
                "folder: " +
                name + "." + std::string(kNothingInstalled));
        entries.push_back({index, name, stat.size});
    }
    std::vector<fs::path> written;
    fs::create_directories(folder);
    for (const Entry& entry : entries) {
        const std::optional<std::string> bytes =
            exchange::ReadWholeEntry(zip.get(), entry.index, entry.size);
        // Content is read only in this pass, so damage found here leaves the files written before
        // it in the folder; StageUpdate clears them by removing its staging folder.
        if (!bytes)
            throw UpdateRefused("The package is damaged: " + entry.name + "." +
                                std::string(kNothingInstalled));
        const fs::path target = folder / fs::path(entry.name);
        // For an entry "a/b.txt" this makes the sub-folder "a" before the file is written.
        fs::create_directories(target.parent_path());
        // A link in the way is replaced, never written through.
        std::error_code error;
        if (fs::is_symlink(target, error)) fs::remove(target, error);
        platform::WriteFileAtomically(target, *bytes);
        written.push_back(target);
    }
    return written;
}

}  // namespace lks::updates
