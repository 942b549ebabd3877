#include "tablestore/data_session.h"

#include "platform/file_identity.h"

#include "tablestore/engine_error.h"
#include "tablestore/file_names.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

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

}  // namespace

TDataSession::TDataSession(TableFactory tableFactory)
    : LanguageID(UserDefaultLanguageId()),
      defaultDirectory_(CurrentDirectory()),
      tableFactory_(std::move(tableFactory)) {}

TDataSession::~TDataSession() {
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
        folder = TrimName(path).empty() ? defaultDirectory_ : AddTrailingBackslash(path);
        universal = UniversalPathOf(folder);
    }
    // One folder is one directory: by identity when it exists, else by its name.
    std::optional<platform::FileIdentity> identity;
    if (lastUniversal_ && !universal.empty() && lastUniversal_->universal == universal)
        identity = lastUniversal_->identity;
    else if (!universal.empty())
        identity = platform::IdentityOf(universal);
    for (const auto& directory : directories_) {
        const bool same = directory->InMemory() || universal.empty()
                              ? directory->InMemory() && universal.empty()
                          : identity ? platform::IdentityOf(directory->UniversalPath()) == identity
                                     : directory->UniversalPath() == universal;
        if (same) {
            directory->AddReference();
            return directory.get();
        }
    }
    directories_.push_back(std::make_unique<TDataDirectory>(*this, Bounded(databaseName),
                                                            Bounded(folder), Bounded(universal)));
    directories_.back()->AddReference();
    return directories_.back().get();
}

std::string TDataSession::UniversalPathOf(const std::string& folder) {
    // The last folder's canonical name serves again while the folder and
    // that name still reach one folder (a folder named canonically is one
    // look-up).
    const std::optional<platform::FileIdentity> identity = platform::IdentityOf(folder);
    if (identity && lastUniversal_ && lastUniversal_->folder == folder &&
        lastUniversal_->identity == *identity &&
        (lastUniversal_->universal == folder ||
         platform::IdentityOf(lastUniversal_->universal) == identity))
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
