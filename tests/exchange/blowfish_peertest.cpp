// Blowfish against OpenSSL's implementation (the legacy provider).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "exchange/blowfish.h"
#include "tests/platform/scratch_folder.h"

namespace lks::exchange {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Sixteen bytes, the key length openssl enc takes for Blowfish. It must stay equal to the text
// given to SetKey in Decrypted, just as kIvHex must equal the vector set there.
constexpr const char* kKeyHex = "6c61726b7370757220626c6f77666973";  // "larkspur blowfis"
constexpr const char* kIvHex = "0102030405060708";

// Encrypts one file through the command line and is true only when openssl exits with 0. With
// -nopad, ECB and CBC input must be whole 8-byte blocks; ECB uses no vector, so -iv is left out
// for it.
bool OpenSsl(const std::string& mode, const std::filesystem::path& in,
             const std::filesystem::path& out) {
    const std::string command =
        "openssl enc -provider legacy -provider default -e -nopad " + mode + " -K " + kKeyHex +
        (mode == "-bf-ecb" ? std::string() : std::string(" -iv ") + kIvHex) + " -in '" +
        in.string() + "' -out '" + out.string() + "'";
    return std::system(command.c_str()) == 0;
}

std::string Plain() {
    std::string text;
    // The i / 13 term shifts the pattern, which would otherwise repeat every 256 bytes.
    for (int i = 0; i < 9000; ++i) text.push_back(static_cast<char>(i * 7 + i / 13));
    text.resize(9000 / 8 * 8);  // whole blocks: -nopad
    return text;
}

// Expects the ciphertext in "cipher" inside the folder, so OpenSsl has to run first; the result
// passes through "back".
std::string Decrypted(TCipherMode mode, const ScratchFolder& folder) {
    TBlowFish cipher;
    cipher.SetKey("larkspur blowfis");
    cipher.SetCipherMode(mode);
    cipher.SetIVector(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    cipher.SetInputType(TSourceType::SourceFile);
    cipher.SetInputFilePath((folder / "cipher").string());
    cipher.SetOutputFilePath((folder / "back").string());
    cipher.Decrypt();
    return ReadText(folder / "back");
}

TEST(BlowFishPeer, DecryptsWhatOpenSslEncryptsInEcb) {
    ScratchFolder folder;
    WriteText(folder / "plain", Plain());
    ASSERT_TRUE(OpenSsl("-bf-ecb", folder / "plain", folder / "cipher"));
    EXPECT_EQ(Decrypted(TCipherMode::ECBMode, folder), Plain());
}

TEST(BlowFishPeer, DecryptsWhatOpenSslEncryptsInCbc) {
    ScratchFolder folder;
    WriteText(folder / "plain", Plain());
    ASSERT_TRUE(OpenSsl("-bf-cbc", folder / "plain", folder / "cipher"));
    EXPECT_EQ(Decrypted(TCipherMode::CBCMode, folder), Plain());
}

TEST(BlowFishPeer, DecryptsWhatOpenSslEncryptsInCfb) {
    ScratchFolder folder;
    // The length becomes 9004, so the last piece has 4 bytes and must come back without padding.
    std::string plain = Plain() + "tail";  // CFB takes a short last piece
    WriteText(folder / "plain", plain);
    ASSERT_TRUE(OpenSsl("-bf-cfb", folder / "plain", folder / "cipher"));
    EXPECT_EQ(Decrypted(TCipherMode::CFBMode, folder), plain);
}

}  // namespace
}  // namespace lks::exchange
