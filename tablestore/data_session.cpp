#include "tablestore/data_session.h"

#include "platform/file_identity.h"

#include "tablestore/engine_error.h"
#include "tablestore/file_names.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace lks::tablestore {
namespace {

std::uint16_t UserDefaultLanguageId() {
    // Language and country only: the C locale ("en_US_POSIX") is US English.
    // Double-byte code pages never apply here, so the language always counts.
    char language[ULOC_LANG_CAPACITY] = {};
    char country[ULOC_COUNTRY_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(uloc_getDefault(), language, sizeof language, &status);
    uloc_getCountry(uloc_getDefault(), country, sizeof country, &status);
    if (U_FAILURE(status)) return 0;
    const std::string locale = std::string(language) + (country[0] ? "_" : "") + country;
    return static_cast<std::uint16_t>(uloc_getLCID(locale.c_str()) & 0xFFFF);
}

std::string CurrentDirectory() {
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    return AddTrailingBackslash(current);
}

std::string Bounded(std::string_view text) {
    return std::string(text.substr(0, kMaxEngineNameLength));
}

std::string Bounded(std::string&& text) {
    if (text.size() > kMaxEngineNameLength) text.resize(kMaxEngineNameLength);
    return std::move(text);
}

}  // namespace

TDataSession::TDataSession(TableFactory tableFactory)
    : LanguageID(UserDefaultLanguageId()),
      defaultDirectory_(CurrentDirectory()),
      tableFactory_(std::move(tableFactory)) {}

TDataSession::~TDataSession() {
    spares_.Clear();
    // First to last, each with its tables.
    for (auto& directory : directories_) directory.reset();
}

std::string TDataSession::GetPrivateDirectory() const {
    return privateDirectory_.empty() ? defaultDirectory_ : privateDirectory_;
}

void TDataSession::SetPrivateDirectory(std::string_view directory) {
    if (directory.empty()) return;
    privateDirectory_ = Bounded(AddTrailingBackslash(directory));
}

void TDataSession::AddPassword(std::string_view password) {
    if (password.empty() || HasPassword(password)) return;
    passwords_.push_back(Bounded(password));
}

void TDataSession::RemovePassword(std::string_view password) {
    const auto it = std::find(passwords_.begin(), passwords_.end(), password);
    if (it != passwords_.end()) passwords_.erase(it);
}

bool TDataSession::HasPassword(std::string_view password) const {
    return std::find(passwords_.begin(), passwords_.end(), password) != passwords_.end();
}

TDataDirectory* TDataSession::OpenDirectory(std::string_view databaseName, std::string_view path) {
    std::string folder;
    std::string universal;
    if (!SameFileName(databaseName, "MEMORY")) {
        folder = TrimmedName(path).empty() ? defaultDirectory_ : AddTrailingBackslash(path);
        universal = UniversalPathOf(folder);
    }
    // One folder is one directory: by its canonical name, else by identity
    // when it exists (looked up only when another directory is open).
    std::optional<platform::FileIdentity> identity;
    bool identityLooked = false;
    for (const auto& directory : directories_) {
        bool same = false;
        if (directory->InMemory() || universal.empty()) {
            same = directory->InMemory() && universal.empty();
        } else if (directory->UniversalPath() == universal) {
            same = true;
        } else {
            if (!std::exchange(identityLooked, true)) identity = platform::IdentityOf(universal);
            same = identity && platform::IdentityOf(directory->UniversalPath()) == identity;
        }
        if (same) {
            directory->AddReference();
            return directory.get();
        }
    }
    directories_.push_back(std::make_unique<TDataDirectory>(
        *this, Bounded(databaseName), Bounded(std::move(folder)), Bounded(std::move(universal))));
    directories_.back()->AddReference();
    return directories_.back().get();
}

std::string TDataSession::UniversalPathOf(const std::string& folder) {
    // A folder last found named canonically is taken at its name with no
    // look-up: a link since put in its path leaves a name that still reaches
    // a folder, and a kept table checks that its name reaches its files
    // before it uses them (TPhysicalFile::OpenKept). Another folder's last
    // canonical name serves again while the folder and that name still
    // reach one folder.
    if (lastUniversal_ && lastUniversal_->folder == folder && lastUniversal_->universal == folder)
        return folder;
    const std::optional<platform::FileIdentity> identity = platform::IdentityOf(folder);
    if (identity && lastUniversal_ && lastUniversal_->folder == folder &&
        lastUniversal_->identity == *identity &&
        platform::IdentityOf(lastUniversal_->universal) == identity)
        return lastUniversal_->universal;
    std::string universal = GetUniversalPath(folder);
    if (universal.empty()) universal = folder;
    lastUniversal_.reset();
    if (identity && platform::IdentityOf(universal) == identity)
        lastUniversal_ = KnownFolder{folder, universal, *identity};
    return universal;
}

int TDataSession::CloseDirectory(TDataDirectory* directory) {
    const auto it =
        std::find_if(directories_.begin(), directories_.end(),
                     [directory](const auto& owned) { return owned.get() == directory; });
    if (it == directories_.end() || directory->References() <= 0)
        return -static_cast<int>(err::AccessDenied);
    directory->DropReference();
    if (directory->References() == 0) directories_.erase(it);
    return 0;
}

}  // namespace lks::tablestore
