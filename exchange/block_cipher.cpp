/*
 * Runs a block cipher over byte arrays and files in ECB, CBC or CFB mode, with SetupKey,
 * EncryptBlock and DecryptBlock doing the work on the key and on single blocks. Key, mode and
 * input have to be set before Decrypt, which calls Prepare first and then feeds buffer_ to
 * DecryptBuffer. chain_ holds the feedback block and lives on between calls, so a file cut into
 * buffers decrypts as one stream. work_ is scratch space of one block, overwritten by each use.
 */
#include "exchange/block_cipher.h"

#include <fcntl.h>
#include <string.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/owner_only_file.h"
#include "platform/posix_io.h"

namespace lks::exchange {

TCrypto::TCrypto(std::size_t block_size) : block_size_(block_size), work_(block_size) {}

TCrypto::~TCrypto() {
    WipeKey();
}

void TCrypto::WipeKey() {
    // explicit_bzero is not optimised away as a plain memset before a clear may be; clear alone
    // only sets the length and leaves the bytes in memory.
    if (!key_.empty()) explicit_bzero(key_.data(), key_.size());
    key_.clear();
}

void TCrypto::SetKey(std::string_view key) {
    // The old key is overwritten before the assignment, which could otherwise free its buffer or
    // leave the tail of a longer key behind.
    WipeKey();
    key_.assign(key);
}

// Starts each run afresh: chain_ goes back to the initialisation vector, whatever the previous run
// left in it. ECB links no blocks and needs none.
void TCrypto::Prepare() {
    SetupKey(key_);
    if (cipher_mode_ != TCipherMode::ECBMode) LoadIV();
}

// Fills one block with printable characters: pick gives 0 to 92, so the bytes run from 33 ("!") to
// 125 ("}").
void TCrypto::MakeIV() {
    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<int> pick(0, 92);
    ivector_.clear();
    for (std::size_t i = 0; i < block_size_; ++i)
        ivector_.push_back(static_cast<char>(33 + pick(generator)));
}

void TCrypto::LoadIV() {
    if (ivector_.empty()) MakeIV();
    if (ivector_.size() < block_size_)
        throw CipherKeyError("The initialisation vector is shorter than one block");
    // Only the first block of a longer vector is used. ivector_ itself is not changed by the
    // chaining, so the next run can start from it again.
    chain_.assign(ivector_.begin(), ivector_.begin() + static_cast<std::ptrdiff_t>(block_size_));
}

void TCrypto::Decrypt() {
    Prepare();
    switch (input_type_) {
        case TSourceType::SourceFile:
            DecryptFile();
            break;
        case TSourceType::SourceByteArray:
            DecryptByteArray();
            break;
        case TSourceType::SourceString:
            break;
    }
}

// Handles at most kBufferSize bytes in one call. input_length_ ends as the number of bytes
// written, so output_ needs room for the padded length: with blocks of 8, 13 bytes in give 16 out.
void TCrypto::DecryptByteArray() {
    const std::size_t length = std::min(input_length_, kBufferSize);
    std::copy_n(input_, length, buffer_.begin());
    input_length_ = length;
    if (cipher_mode_ != TCipherMode::CFBMode) {
        // Zero bytes up to whole blocks.
        const std::size_t padded = (length + block_size_ - 1) / block_size_ * block_size_;
        std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(length),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(padded), std::uint8_t{0});
        input_length_ = padded;
    }
    DecryptBuffer(std::span(buffer_).first(input_length_));
    std::copy_n(buffer_.begin(), input_length_, output_);
}

void TCrypto::DecryptFile() {
    // The input is opened before the output is truncated, so a missing input leaves an existing
    // output file untouched.
    platform::UniqueFd in = platform::OpenFile(input_file_path_, O_RDONLY | O_CLOEXEC);
    if (!in.IsOpen())
        throw CipherFileError("Cannot open " + input_file_path_ + ": " + std::strerror(errno));
    platform::UniqueFd out =
        platform::OpenPrivateFile(output_file_path_, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (!out.IsOpen())
        throw CipherFileError("Cannot create " + output_file_path_ + ": " + std::strerror(errno));
    std::int64_t offset = 0;
    for (;;) {
        const std::size_t got =
            platform::ReadFullyAt(in.Get(), std::as_writable_bytes(std::span(buffer_)), offset);
        offset += static_cast<std::int64_t>(got);
        input_length_ = got;
        std::size_t length = got;
        if (cipher_mode_ != TCipherMode::CFBMode) {
            // Rounds up to whole blocks: with blocks of 8, 20 bytes give (20 + 7) / 8 * 8 = 24.
            // kBufferSize has to be a multiple of the block size, or a full buffer would be padded
            // in mid-file and past its end. CFB takes a short piece as it is and skips this.
            length = (got + block_size_ - 1) / block_size_ * block_size_;
            std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(got),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(length), std::uint8_t{0});
            input_length_ = length;
        }
        DecryptBuffer(std::span(buffer_).first(length));
        if (!platform::WriteFully(out.Get(), std::as_bytes(std::span(buffer_).first(length))))
            throw CipherFileError("Cannot write " + output_file_path_ + ": " +
                                  std::strerror(errno));
        // A short read marks the end. A file that fills its last buffer exactly takes one more
        // round with got at 0.
        if (got < kBufferSize) break;
    }
    // Some write errors are reported only at closing, so the result is checked here instead of
    // leaving the closing to the destructor.
    if (out.Close() != 0)
        throw CipherFileError("Cannot write " + output_file_path_ + ": " + std::strerror(errno));
}

// Works in place. In ECB and CBC a rest shorter than a block stays unchanged, so callers pad
// first: of 20 bytes in blocks of 8, the last 4 are not touched.
void TCrypto::EncryptBuffer(std::span<std::uint8_t> data) {
    const std::span<std::uint8_t> work(work_);
    switch (cipher_mode_) {
        case TCipherMode::ECBMode:
            for (std::size_t at = 0; at + block_size_ <= data.size(); at += block_size_)
                EncryptBlock(data.subspan(at, block_size_));
            break;
        case TCipherMode::CBCMode:
            for (std::size_t at = 0; at + block_size_ <= data.size(); at += block_size_) {
                const auto block = data.subspan(at, block_size_);
                // The previous ciphertext goes in before encryption, and the block's own result
                // becomes the chain for the next one.
                for (std::size_t i = 0; i < block_size_; ++i) block[i] ^= chain_[i];
                EncryptBlock(block);
                std::copy(block.begin(), block.end(), chain_.begin());
            }
            break;
        case TCipherMode::CFBMode:
            RunCfb(data, true);
            break;
    }
}

void TCrypto::DecryptBuffer(std::span<std::uint8_t> data) {
    switch (cipher_mode_) {
        case TCipherMode::ECBMode:
            for (std::size_t at = 0; at + block_size_ <= data.size(); at += block_size_)
                DecryptBlock(data.subspan(at, block_size_));
            break;
        case TCipherMode::CBCMode:
            for (std::size_t at = 0; at + block_size_ <= data.size(); at += block_size_) {
                const auto block = data.subspan(at, block_size_);
                // DecryptBlock overwrites the block, yet its ciphertext is the chain for the next
                // block, so it is kept in work_ until the XOR with the old chain is done.
                std::copy(block.begin(), block.end(), work_.begin());
                DecryptBlock(block);
                for (std::size_t i = 0; i < block_size_; ++i) block[i] ^= chain_[i];
                std::copy(work_.begin(), work_.end(), chain_.begin());
            }
            break;
        case TCipherMode::CFBMode:
            RunCfb(data, false);
            break;
    }
}

// Whole-block feedback: the register takes each piece's ciphertext; a short piece of n bytes
// shifts the register left by n and appends them.
void TCrypto::RunCfb(std::span<std::uint8_t> data, bool encrypting) {
    for (std::size_t at = 0; at < data.size(); at += block_size_) {
        const std::size_t n = std::min(block_size_, data.size() - at);
        const auto piece = data.subspan(at, n);
        std::copy(chain_.begin(), chain_.end(), work_.begin());
        // Both directions encrypt the register to get the key stream, so CFB never calls
        // DecryptBlock.
        EncryptBlock(work_);
        // The ciphertext is the input when decrypting and the output when encrypting.
        std::array<std::uint8_t, 64> cipher_text{};
        // Saved before the XOR below overwrites the piece. cipher_text has 64 bytes, the largest
        // block size this method can take.
        if (!encrypting) std::copy(piece.begin(), piece.end(), cipher_text.begin());
        for (std::size_t i = 0; i < n; ++i) piece[i] ^= work_[i];
        if (encrypting) std::copy(piece.begin(), piece.end(), cipher_text.begin());
        // With blocks of 8 and n = 3, bytes 3 to 7 move to 0 to 4 and the three ciphertext bytes
        // fill 5 to 7. For a whole block nothing moves and the register is replaced entirely.
        std::copy(chain_.begin() + static_cast<std::ptrdiff_t>(n), chain_.end(), chain_.begin());
        std::copy_n(cipher_text.begin(), n, chain_.end() - static_cast<std::ptrdiff_t>(n));
    }
}

}  // namespace lks::exchange
