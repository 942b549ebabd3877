/*
 * Prepares a downloaded update for the helper program and starts that program. StageUpdate copies
 * the package, descriptor and signature under fixed names into a fresh staging folder, then runs
 * UnpackStagedUpdate on them as a trial. UnpackStagedUpdate works in a fixed order: signature,
 * descriptor, a private copy of the package, its size and hash, and only then the unpacking. The
 * two share nothing but the staging folder, so its file names and permissions must suit both.
 */
#include "updates/update_install.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"
#include "updates/staged_update.h"
#include "updates/update_descriptor.h"
#include "updates/update_session.h"
#include "updates/update_signature.h"

namespace lks::updates {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCheckFolder = "checked";

std::string ReadStaged(const fs::path& file) {
    CheckStagedEntry(file);
    std::error_code error;
    // The status is that of the entry itself, so a link is refused even when it points to a plain
    // file, and so is a missing file.
    if (fs::symlink_status(file, error).type() != fs::file_type::regular)
        throw UpdateRefused("The update waiting in " + file.parent_path().string() +
                            " is incomplete." + std::string(kNothingInstalled));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets the fail bit without the end-of-file bit and is caught here; an empty
    // file opens normally and gives an empty text.
    if (!in.good() && !in.eof())
        throw UpdateRefused("The file " + file.string() + " cannot be read." +
                            std::string(kNothingInstalled));
    return bytes;
}

// Only the owner may change what waits for the helper, whatever the user's umask: the helper
// refuses a staged entry others could have changed.
void CloseToOthers(const fs::path& folder) {
    const fs::perms others = fs::perms::group_write | fs::perms::others_write;
    // The iterator below yields only what is inside the folder, so the folder itself is changed
    // separately.
    fs::permissions(folder, others, fs::perm_options::remove);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(), others,
                        fs::perm_options::remove | fs::perm_options::nofollow);
}

}  // namespace

void StageUpdate(const fs::path& package, const fs::path& descriptor, const fs::path& staging,
                 std::string_view publicKeyHex) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    try {
        fs::create_directories(staging);
        const auto copy = [&staging](const fs::path& from, const char* name) {
            fs::copy_file(from, staging / name, fs::copy_options::overwrite_existing);
        };
        try {
            copy(package, kStagedPackage);
            copy(descriptor, kStagedDescriptor);
            // The suffix is added to the file name, not as a further path part: "app.inf" becomes
            // "app.inf.sig".
            copy(fs::path(descriptor) += ".sig", kStagedSignature);
        } catch (const fs::filesystem_error& e) {
            throw UpdateRefused("The update cannot be made ready: " + std::string(e.what()) + "." +
                                std::string(kNothingInstalled));
        }
        // Has to come before the trial check: a copy left group-writable would be refused by
        // CheckStagedEntry.
        CloseToOthers(staging);
        UnpackStagedUpdate(staging, publicKeyHex);
        fs::remove_all(staging / kCheckFolder);
    } catch (...) {
        // The error code overload does not throw for a failed removal, so the caller still gets
        // the exception that stopped the staging.
        fs::remove_all(staging, ignored);
        throw;
    }
}

fs::path UnpackStagedUpdate(const fs::path& staging, std::string_view publicKeyHex) {
    std::error_code error;
    if (fs::symlink_status(staging, error).type() != fs::file_type::directory)
        throw UpdateRefused("There is no update waiting in " + staging.string() + ".");
    CheckStagedEntry(staging);
    const std::string text = ReadStaged(staging / kStagedDescriptor);
    // The signature is checked before the text is parsed, and the same string is used for both, so
    // what is parsed is exactly what was signed.
    if (!VerifySignature(text, ReadStaged(staging / kStagedSignature), publicKeyHex))
        throw UpdateRefused(
            "The update waiting to be installed does not carry a valid signature of Larkspur's "
            "maker." +
            std::string(kNothingInstalled));
    const UpdateDescriptor descriptor = ParseDescriptor(text);
    // The package is read once into a folder only the owner can enter; that copy is the one
    // checked and unpacked.
    const fs::path check = staging / kCheckFolder;
    // Clears what an earlier unpacking left, so that no old file ends up among the new ones.
    fs::remove_all(check, error);
    fs::create_directory(check);
    fs::permissions(check, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path copy = check / kStagedPackage;
    platform::WriteFileAtomicallyWithMode(copy, ReadStaged(staging / kStagedPackage), 0600);
    // The hash is computed only when the size already agrees. Both are taken from the private
    // copy, which is also the one unpacked.
    if (static_cast<std::int64_t>(fs::file_size(copy)) != descriptor.size ||
        Sha256OfFile(copy) != descriptor.sha256)
        throw UpdateRefused(
            "The update waiting to be installed is not the package that was checked." +
            std::string(kNothingInstalled));
    fs::path files = check / "files";
    ExtractPackage(copy, files);
    // Unpacked files may have come out group-writable under the user's umask, and
    // InstallStagedUpdate refuses such entries.
    CloseToOthers(files);
    return files;
}

bool StartHelper(const Launcher& launch, const fs::path& helper,
                 const std::vector<std::string>& arguments, const fs::path& staging) {
    // After a successful start the staging folder must stay, because the helper still needs its
    // files when this function has returned.
    if (launch(helper, arguments)) return true;
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return false;
}

std::string FolderArgument(const fs::path& folder) {
    std::string text = folder.string();
    // "/opt/app" becomes "/opt/app/", and a path that already ends in a slash is left alone.
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

}  // namespace lks::updates
