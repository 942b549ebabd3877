// Reads the fuzzer's bytes as the two files an update check downloads: as the signature file,
// whose hexadecimal is read before anything is trusted, and as the descriptor, which is read
// once its signature holds (the fuzzer cannot sign, so the reader is called directly). A
// descriptor is either refused with the user's message or read into an address, a plain file
// name, a size and a hash of the form the installer relies on.

#include "updates/update_descriptor.h"
#include "updates/update_signature.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// A key of the right form that signed nothing given here.
constexpr std::string_view kKey =
    "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
constexpr std::string_view kSignature =
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
    "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lks::updates;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Nothing here is signed by the key.
    if (VerifySignature("descriptor", text, kKey)) std::abort();
    (void)VerifySignature(text, kSignature, kKey);
    const std::string bytes = FromHex(text);
    if (!bytes.empty() && ToHex(bytes).size() != bytes.size() * 2) std::abort();

    UpdateDescriptor descriptor;
    try {
        descriptor = ParseDescriptor(text);
    } catch (const UpdateRefused& refused) {
        if (std::string_view(refused.what()).empty()) std::abort();
        return 0;
    }
    if (!descriptor.baseAddress.starts_with("https://") || !descriptor.baseAddress.ends_with("/") ||
        !IsPlainFileName(descriptor.fileName) || descriptor.size < 0 ||
        descriptor.sha256.size() != 64 || descriptor.lines.size() < 4 ||
        descriptor.PackageAddress().find('\n') != std::string::npos)
        std::abort();
    const VersionVerdict verdict = CompareVersions(descriptor.version, "1.2.3");
    (void)VerdictText(verdict, descriptor.version, "1.2.3");
    (void)CompareVersions("1.2.3", descriptor.version);
    return 0;
}
