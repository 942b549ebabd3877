/*
 * Checks TBlowFish in memory: single blocks against published vectors, the accepted key lengths,
 * and whole buffers in ECB, CBC and CFB mode. A cipher is first given its key and then run once
 * through Decrypt or Prepare; only after that do the tests call the direct block and buffer
 * functions on it. The CFB test rebuilds the chaining by hand from single-block encryptions, so it
 * does not rest on encryption and decryption merely agreeing with each other.
 */
#include "exchange/blowfish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lks::exchange {
namespace {

std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    // The bound i + 1 drops an odd last digit: "ABC" gives the single byte AB.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

std::string KeyOf(std::string_view hex) {
    const auto bytes = FromHex(hex);
    // Building from iterators keeps zero bytes, so sixteen "0" digits give a key of eight zero
    // bytes, not an empty one.
    return std::string(bytes.begin(), bytes.end());
}

// Keys the cipher through the byte-array path with an empty input.
void Key(TBlowFish& cipher, std::string_view key) {
    // Gives both array pointers a real address, though a length of 0 leaves nothing to process.
    std::uint8_t none = 0;
    cipher.SetKey(key);
    cipher.SetCipherMode(TCipherMode::ECBMode);
    cipher.SetByteArrays(&none, &none);
    cipher.SetInputLength(0);
    cipher.Decrypt();
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The published ECB vectors of the algorithm.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
};

TEST(BlowFish, MatchesThePublishedVectors) {
    for (const Vector& v : kVectors) {
        TBlowFish cipher;
        Key(cipher, KeyOf(v.key));
        auto block = FromHex(v.plain);
        cipher.EncryptBlock(block);
        EXPECT_EQ(block, FromHex(v.cipher)) << v.key;
        // Works on the block just encrypted, so the same key setup has to serve both directions.
        cipher.DecryptBlock(block);
        EXPECT_EQ(block, FromHex(v.plain)) << v.key;
    }
}

TEST(BlowFish, DecryptsThePublishedCbcVector) {
    TBlowFish cipher;
    auto data = FromHex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
    std::vector<std::uint8_t> out(data.size());
    cipher.SetKey(KeyOf("0123456789ABCDEFF0E1D2C3B4A59687"));
    cipher.SetCipherMode(TCipherMode::CBCMode);
    cipher.SetIVector(KeyOf("FEDCBA9876543210"));
    cipher.SetByteArrays(data.data(), out.data());
    cipher.SetInputLength(data.size());
    cipher.Decrypt();
    // The text is 28 characters and a zero byte. The explicit 29 keeps that zero in the expected
    // string, and the last 3 of the 32 decrypted bytes are not compared.
    EXPECT_EQ(std::string(out.begin(), out.begin() + 29),
              std::string("7654321 Now is the time for \0", 29));
}

TEST(BlowFish, RefusesKeysOfTheWrongLength) {
    // Together the two loops fix the limits: 7 is refused and 8 accepted, 65 accepted and 66
    // refused. The empty key is a case of its own, tested below.
    for (std::size_t length : {1u, 7u, 66u, 100u}) {
        TBlowFish cipher;
        EXPECT_THROW(Key(cipher, std::string(length, 'k')), CipherKeyError) << length;
    }
    for (std::size_t length : {8u, 56u, 65u}) {
        TBlowFish cipher;
        EXPECT_NO_THROW(Key(cipher, std::string(length, 'k'))) << length;
    }
}

TEST(BlowFish, EmptyKeyRunsOnTheUnkeyedTables) {
    TBlowFish unkeyed;
    Key(unkeyed, "");
    TBlowFish keyed;
    Key(keyed, "password");
    std::vector<std::uint8_t> a(8, 0x41), b(8, 0x41);
    unkeyed.EncryptBlock(a);
    keyed.EncryptBlock(b);
    EXPECT_NE(a, b);
    unkeyed.DecryptBlock(a);
    EXPECT_EQ(a, std::vector<std::uint8_t>(8, 0x41));
}

TEST(BlockCipher, EcbPadsTwelveBytesToSixteen) {
    TBlowFish cipher;
    std::vector<std::uint8_t> in(12, 7);
    // The 0xEE filler would show up in the final comparison if the last four bytes were not
    // written.
    std::vector<std::uint8_t> out(16, 0xEE);
    cipher.SetKey("password");
    cipher.SetByteArrays(in.data(), out.data());
    cipher.SetInputLength(12);
    cipher.Decrypt();
    // Decrypt raises the stored length from 12 to 16, so the output array must have room for the
    // padded size.
    EXPECT_EQ(cipher.InputLength(), 16u);
    // Encrypting the output gives the input and its four zero bytes back.
    cipher.EncryptBuffer(out);
    std::vector<std::uint8_t> expected(in);
    expected.resize(16, 0);
    EXPECT_EQ(out, expected);
}

TEST(BlockCipher, CfbKeepsTheLengthAndShiftsTheRegister) {
    const std::string iv = "ABCDEFGH";
    std::vector<std::uint8_t> plain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    TBlowFish enc;
    enc.SetKey("password");
    enc.SetCipherMode(TCipherMode::CFBMode);
    enc.SetIVector(iv);
    // Must follow the key, mode and vector, since EncryptBuffer below starts from them.
    enc.Prepare();
    std::vector<std::uint8_t> cipher_text(plain);
    enc.EncryptBuffer(cipher_text);

    // By hand: the second piece is XORed with E(first ciphertext block); a further piece would
    // use E(last four bytes of that block followed by the four new ciphertext bytes).
    TBlowFish raw;
    // A second cipher with the same key serves as the bare block function E.
    Key(raw, "password");
    std::vector<std::uint8_t> reg(iv.begin(), iv.end());
    raw.EncryptBlock(reg);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cipher_text[i], plain[i] ^ reg[i]);
    std::vector<std::uint8_t> second(cipher_text.begin(), cipher_text.begin() + 8);
    raw.EncryptBlock(second);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(cipher_text[i], plain[i] ^ second[i - 8]);

    TBlowFish dec;
    std::vector<std::uint8_t> out(12);
    dec.SetKey("password");
    dec.SetCipherMode(TCipherMode::CFBMode);
    dec.SetIVector(iv);
    dec.SetByteArrays(cipher_text.data(), out.data());
    dec.SetInputLength(12);
    dec.Decrypt();
    EXPECT_EQ(dec.InputLength(), 12u);
    EXPECT_EQ(out, plain);

    // The register now holds the last four bytes of the first ciphertext block and the four
    // ciphertext bytes of the short piece: one more piece shows it.
    std::vector<std::uint8_t> more(8, 0);
    // Zero plaintext leaves the bare key stream, so the result is E(register) itself.
    enc.EncryptBuffer(more);
    // Bytes 4 to 11 of the ciphertext: four old ones and four new ones, a full block again.
    std::vector<std::uint8_t> expected_reg(cipher_text.begin() + 4, cipher_text.end());
    raw.EncryptBlock(expected_reg);
    EXPECT_EQ(more, expected_reg);
}

TEST(BlockCipher, MakeIvGivesPrintableCharacters) {
    TBlowFish cipher;
    cipher.MakeIV();
    // Stops here on a wrong size, because the loop below would pass on an empty vector.
    ASSERT_EQ(cipher.IVector().size(), 8u);
    for (char c : cipher.IVector()) {
        EXPECT_GE(c, '!');
        EXPECT_LE(c, '}');
    }
}

}  // namespace
}  // namespace lks::exchange
