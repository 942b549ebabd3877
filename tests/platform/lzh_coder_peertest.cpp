// The LZH coder against lhasa, an independent LHA decoder: our streams go into "-lh1-"
// archives, lhasa extracts them and checks their CRC.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/lzh_coder.h"
#include "tests/platform/scratch_folder.h"

namespace lks::platform {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

uint16_t Crc16(const std::vector<uint8_t>& data) {
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

void PutU32(std::string& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
}

// A level-0 LHA archive holding one "-lh1-" member named "m.bin".
std::string Archive(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& packed) {
    std::string h = "-lh1-";
    PutU32(h, static_cast<uint32_t>(packed.size()));
    PutU32(h, static_cast<uint32_t>(plain.size()));
    PutU32(h, 0x5a8e6000);  // a DOS date and time
    h.push_back(0x20);      // attribute
    h.push_back(0);         // header level
    h.push_back(5);
    h += "m.bin";
    const uint16_t crc = Crc16(plain);
    h.push_back(static_cast<char>(crc & 0xff));
    h.push_back(static_cast<char>(crc >> 8));
    uint8_t sum = 0;
    for (char c : h) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    std::string out;
    out.push_back(static_cast<char>(h.size()));
    out.push_back(static_cast<char>(sum));
    out += h;
    out.append(packed.begin(), packed.end());
    out.push_back(0);
    return out;
}

// What lhasa extracts from the archive; fails the test when it reports an error.
std::string Lhasa(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& packed) {
    ScratchFolder folder;
    WriteText(folder / "a.lzh", Archive(plain, packed));
    const std::string command = "cd '" + folder.path().string() + "' && lha xq a.lzh";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return ReadText(folder / "m.bin");
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Known answers: each input with the stream our coder writes for it. lhasa decodes the same
// stream back to the input, and so does our decoder.
struct Vector {
    const char* name;
    std::string input;
    const char* stream;
};

std::vector<Vector> Vectors() {
    return {
        {"one byte", "A", "e680"},
        {"text", "Dear Sir or Madam,\r\nDear Sir or Madam,\r\n",
         "e87c7dbfed677feb8583fbbd77b387f0b7f9dc6672d3a130"},
        {"blanks", std::string(100, ' '), "c51dd884c0"},
        {"run", std::string(200, 'z'), "06060062003080270000"},
    };
}

TEST(LzhCoderPeer, KnownAnswerVectorsDecodeWithLhasa) {
    for (const Vector& v : Vectors()) {
        const std::vector<uint8_t> input = Bytes(v.input);
        const std::vector<uint8_t> expected = FromHex(v.stream);
        EXPECT_EQ(Hex(LzhCompress(input)), v.stream) << v.name;
        EXPECT_EQ(Lhasa(input, expected), v.input) << v.name;
        EXPECT_EQ(LzhDecompress(expected, input.size()), input) << v.name;
    }
}

TEST(LzhCoderPeer, LhasaExtractsWhatWeCompress) {
    std::mt19937 random(42);
    std::vector<std::vector<uint8_t>> inputs;
    std::string letter;
    for (int i = 0; i < 400; ++i)
        letter += "Line " + std::to_string(i * 37 % 101) + " of the letter.\n";
    inputs.push_back(Bytes(letter));
    std::vector<uint8_t> noise(20000);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    inputs.push_back(noise);
    std::vector<uint8_t> skewed(150000);
    std::geometric_distribution<int> pick(0.3);
    for (uint8_t& b : skewed) b = static_cast<uint8_t>(pick(random));
    inputs.push_back(skewed);  // long enough to rebuild the Huffman tree many times
    for (const std::vector<uint8_t>& input : inputs) {
        const std::string out = Lhasa(input, LzhCompress(input));
        EXPECT_TRUE(out == std::string(input.begin(), input.end())) << "size " << input.size();
    }
}

}  // namespace
}  // namespace lks::platform
