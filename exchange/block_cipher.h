#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lks::exchange {

enum class TSourceType { SourceFile, SourceByteArray, SourceString };
enum class TCipherMode { ECBMode, CBCMode, CFBMode };

// A key the cipher cannot take (for Blowfish: not 8 to 65 characters).
class CipherKeyError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Input or output files of a file run that cannot be read or written.
class CipherFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Base of the block ciphers: holds the key, the input (a file or a byte array) and the
// chaining mode, pads and chains blocks; a subclass supplies the block transform and the
// key setup. The key text is wiped when it is replaced and when the cipher goes.
class TCrypto {
  public:
    static constexpr std::size_t kBufferSize = 4096;

    virtual ~TCrypto();
    TCrypto(const TCrypto&) = delete;
    TCrypto& operator=(const TCrypto&) = delete;

    void SetKey(std::string_view key);
    void SetInputType(TSourceType type) { input_type_ = type; }
    void SetInputFilePath(std::string path) { input_file_path_ = std::move(path); }
    void SetOutputFilePath(std::string path) { output_file_path_ = std::move(path); }
    void SetInputString(std::string text) { input_string_ = std::move(text); }
    // For SourceByteArray: the number of input bytes; it grows to the padded length during
    // ECB and CBC.
    void SetInputLength(std::size_t length) { input_length_ = length; }
    std::size_t InputLength() const { return input_length_; }
    void SetCipherMode(TCipherMode mode) { cipher_mode_ = mode; }
    TCipherMode CipherMode() const { return cipher_mode_; }
    void SetIVector(std::string iv) { ivector_ = std::move(iv); }
    const std::string& IVector() const { return ivector_; }
    // For SourceByteArray: where the input is read and the output written. The output must
    // hold the input length rounded up to whole blocks.
    void SetByteArrays(const std::uint8_t* input, std::uint8_t* output) {
        input_ = input;
        output_ = output;
    }
    std::size_t BlockSize() const { return block_size_; }

    // Keys the cipher and decrypts the input (the file loop or the byte array; a string
    // input does nothing). Throws CipherKeyError for a key the cipher refuses and
    // CipherFileError when a file cannot be read or written.
    void Decrypt();
    // Keys the cipher; in CBC and CFB also loads the chaining register from the vector.
    void Prepare();
    // A random vector of block-size characters from "!" to "}".
    void MakeIV();
    // Makes a vector when there is none, then loads the chaining register from it.
    void LoadIV();

    // Run the mode over `data` in place. ECB and CBC need whole blocks (the caller pads).
    void EncryptBuffer(std::span<std::uint8_t> data);
    void DecryptBuffer(std::span<std::uint8_t> data);

  protected:
    explicit TCrypto(std::size_t block_size);

    virtual void EncryptBlock(std::span<std::uint8_t> block) = 0;
    virtual void DecryptBlock(std::span<std::uint8_t> block) = 0;
    // Keys the transform from the key text; throws CipherKeyError for a key it refuses.
    virtual void SetupKey(std::string_view key) = 0;

  private:
    void DecryptFile();
    void DecryptByteArray();
    void RunCfb(std::span<std::uint8_t> data, bool encrypting);
    void WipeKey();

    std::size_t block_size_;
    std::string key_;
    TSourceType input_type_ = TSourceType::SourceByteArray;
    std::string input_file_path_;
    std::string output_file_path_;
    std::string input_string_;
    std::size_t input_length_ = 0;
    TCipherMode cipher_mode_ = TCipherMode::ECBMode;
    std::string ivector_;
    const std::uint8_t* input_ = nullptr;
    std::uint8_t* output_ = nullptr;
    std::array<std::uint8_t, kBufferSize> buffer_{};
    std::vector<std::uint8_t> work_;
    std::vector<std::uint8_t> chain_;
};

}  // namespace lks::exchange
