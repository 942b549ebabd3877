#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::shell {

class SettingsFile;

// The start-up password file "lkspwd.dll" holds four lines: three fixed decoy texts around a
// salted Argon2id hash of the password (line 2). Only its owner may read or write it. Its
// presence turns the prompt at start-up on; deleting it turns the protection off.
//
// Files written by earlier versions hold the password itself, scrambled, on line 2. Such a
// line is read and the file rewritten with the hash at once, where the file can be written.
// A line that is neither a hash nor such a line marks the file damaged.

// The older reversible scrambling of line 2, kept only to read such files. Characters below
// 32 and above 127 stay as they are; the others stay inside 32..127.
void ScramblePasswordText(std::string& text);
void UnscramblePasswordText(std::string& text);

// A salted Argon2id hash with its parameters ("$argon2id$..."), printable ASCII.
std::string HashPassword(std::string_view password);
// Whether `password` gives `hash`; false for anything that is not such a hash.
bool VerifyPassword(std::string_view hash, std::string_view password);
bool IsPasswordHash(std::string_view line);

// The password file cannot be read, lacks its second line or is damaged.
class PasswordFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The master password accepted by the prompt besides the stored one: a setting (section
// "PASSWORD", key "Master Password") that holds its hash. Without the key the built-in master
// password applies; an empty value turns the master password off.
inline constexpr std::string_view kMasterPasswordSection = "PASSWORD";
inline constexpr std::string_view kMasterPasswordKey = "Master Password";

// The hash the master password must match; empty when it is turned off.
std::string ReadMasterPasswordHash(const SettingsFile& settings);
// Stores the hash of `password`, or turns the master password off when it is empty.
void WriteMasterPassword(const SettingsFile& settings, std::string_view password);

// The start-up password of one installation: its file and the settings holding the master
// password.
class StartupPassword {
  public:
    StartupPassword(std::filesystem::path file, const SettingsFile& settings)
        : file_(std::move(file)), settings_(settings) {}

    const std::filesystem::path& file() const { return file_; }

    // Whether the file exists: a password is asked at start-up.
    bool Required() const;

    // The hash on line 2; a scrambled line is turned into a hash and the file rewritten
    // (a failed rewrite is logged through the settings file). Throws PasswordFileError when
    // the file cannot be read, has fewer than two lines or is damaged.
    std::string ReadStoredPassword() const;

    // Whether `entry` is the stored password or the master password (exact comparison).
    // When the file cannot be read or is damaged only the master password is accepted, and
    // any other entry throws the PasswordFileError.
    bool Accepts(std::string_view entry) const;

    // Writes the file for `password`, replacing any file there, readable by its owner only.
    // Throws platform::FileWriteError.
    void Save(std::string_view password) const;

    // Deletes the file; the prompt is off from the next start.
    void Remove() const;

  private:
    std::filesystem::path file_;
    const SettingsFile& settings_;
};

}  // namespace lks::shell
