/*
 * Builds DNS reply packets for tests by appending raw bytes in wire order. The constructor writes
 * the 12-byte header, Question or For adds the question, and each Answer appends a record and
 * corrects the header's answer count. The static helpers encode names, pointers and record data
 * for passing to Answer. Nothing is validated, so tests can also produce broken packets.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lks::testing {

// A reply packet built field by field.
class ReplyBuilder {
  public:
    // The default flags 0x8180 mark a successful recursive response. The question count is fixed
    // at 1, so a well-formed packet needs one question, added before the answers.
    ReplyBuilder(std::uint16_t id, std::uint16_t flags = 0x8180) {
        U16(id);
        U16(flags);
        U16(1);  // question count
        U16(0);  // answers, patched by Answer()
        U16(0);
        U16(0);
    }
    // The reply to a query packet: its id and question.
    static ReplyBuilder For(std::string_view query, std::uint16_t flags = 0x8180) {
        // The query must hold at least the 12 header bytes. Going through unsigned char stops a
        // byte such as 0x81 from being sign-extended and overwriting the high half of the id.
        ReplyBuilder reply(static_cast<std::uint16_t>(static_cast<unsigned char>(query[0]) << 8 |
                                                      static_cast<unsigned char>(query[1])),
                           flags);
        reply.bytes_ += query.substr(12);
        return reply;
    }
    ReplyBuilder& Question(std::string_view name, std::uint16_t type) {
        Name(name);
        U16(type);
        U16(1);
        return *this;
    }
    // The owner name arrives already encoded, so it can be a pointer, whereas Question takes
    // dotted text.
    ReplyBuilder& Answer(std::string_view owner_name_bytes, std::uint16_t type,
                         std::string_view data) {
        bytes_ += owner_name_bytes;
        U16(type);
        U16(1);
        // These two halves form the 32-bit time to live, 300 seconds.
        U16(0);
        U16(300);
        U16(static_cast<std::uint16_t>(data.size()));
        bytes_ += data;
        ++answers_;
        bytes_[6] = static_cast<char>(answers_ >> 8);
        bytes_[7] = static_cast<char>(answers_ & 0xFF);
        return *this;
    }
    // "real.test" becomes 4, "real", 4, "test", 0. An empty name gives just the closing zero.
    static std::string NameBytes(std::string_view name) {
        std::string out;
        std::size_t start = 0;
        while (start < name.size()) {
            const std::size_t dot = std::min(name.find('.', start), name.size());
            out += static_cast<char>(dot - start);
            out += name.substr(start, dot - start);
            start = dot + 1;
        }
        out += '\0';
        return out;
    }
    static std::string Mx(std::uint16_t preference, std::string_view exchange_bytes) {
        return std::string{static_cast<char>(preference >> 8),
                           static_cast<char>(preference & 0xFF)} +
               std::string(exchange_bytes);
    }
    // Needs four dotted parts: with fewer, substr starts past the end and throws.
    static std::string A(std::string_view dotted) {
        std::string out;
        std::size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            const std::size_t dot = std::min(dotted.find('.', start), dotted.size());
            out += static_cast<char>(std::stoi(std::string(dotted.substr(start, dot - start))));
            start = dot + 1;
        }
        return out;
    }
    // The two top bits mark a pointer, leaving 14 for the offset: 500 is 0x01F4 and becomes C1 F4.
    static std::string Pointer(std::uint16_t offset) {
        return std::string{static_cast<char>(0xC0 | offset >> 8), static_cast<char>(offset & 0xFF)};
    }
    const std::string& bytes() const { return bytes_; }

  private:
    void U16(std::uint16_t v) {
        bytes_ += static_cast<char>(v >> 8);
        bytes_ += static_cast<char>(v & 0xFF);
    }
    void Name(std::string_view name) { bytes_ += NameBytes(name); }
    std::string bytes_;
    int answers_ = 0;
};

}  // namespace lks::testing
