#pragma once

// One download of a package: the signed descriptor first, then, once the user has seen the
// version comparison, the package itself, into a staging folder of its own. Nothing from the
// server names a local path: the descriptor is stored under the name the program asked for,
// the package under its checked plain name, both inside the staging folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "updates/update_descriptor.h"

namespace lks::updates {

// A transfer that failed (no connection, an error status, a certificate not trusted).
class FetchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Progress of a transfer: bytes so far and the announced length (-1: not announced).
using FetchProgress = std::function<void(std::int64_t received, std::int64_t total)>;

// Fetches an HTTPS address into a file (replaced only when the transfer is complete); throws
// FetchError.
class Fetcher {
  public:
    virtual ~Fetcher() = default;
    virtual void Fetch(const std::string& address, const std::filesystem::path& file,
                       const FetchProgress& progress) = 0;
};

struct UpdateSource {
    // "https://" + server + "/direct/" + descriptor name.
    std::string server;
    // The maker's Ed25519 public key, in hexadecimal.
    std::string publicKey;
    // The folder descriptors and packages are fetched into; made when missing.
    std::filesystem::path staging;
    // The running program's version, major.minor.release.
    std::string currentVersion;
};

class UpdateSession {
  public:
    UpdateSession(Fetcher& fetcher, UpdateSource source);

    // Fetches the descriptor and its signature, and checks both; throws UpdateRefused (not
    // signed, a wrong signature, a descriptor that cannot be used) or FetchError.
    const UpdateDescriptor& FetchDescriptor(const std::string& descriptorName,
                                            const FetchProgress& progress = {});
    VersionVerdict Verdict() const;
    // Throws UpdateRefused when the current version is newer than the update's.
    void RefuseDowngrade() const;

    // Fetches the package; throws UpdateRefused "Update not successful" for a wrong size and
    // another refusal for a wrong SHA-256 (the file is then removed), or FetchError.
    std::filesystem::path FetchPackage(const FetchProgress& progress = {});

    // The update information FetchDescriptor read; a logic error before it has.
    const UpdateDescriptor& Descriptor() const;

  private:
    Fetcher& fetcher_;
    UpdateSource source_;
    std::optional<UpdateDescriptor> descriptor_;
};

inline constexpr std::string_view kUpdateNotSuccessful = "Update not successful";

// Unpacks every entry of the zip archive into `folder` (made when missing): plain files only,
// under relative names without "..". Throws UpdateRefused, before anything is written, for an
// entry that is a link or device or would land outside the folder; returns the files written.
std::vector<std::filesystem::path> ExtractPackage(const std::filesystem::path& archive,
                                                  const std::filesystem::path& folder);

}  // namespace lks::updates
