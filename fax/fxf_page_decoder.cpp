/*
 * Turns the coded image data of one fax page into a packed bitmap. A decoding call builds a Page,
 * feeds it the bytes in pieces and closes with Finish(), which flushes what is held and gathers
 * the lines. Inside Page, Decode() reads runs through two shared tables, one per colour, and
 * EndOfLine() sends a line of an accepted length through CountLine(), Output() and Store(). The
 * decoding state lives in Page members, so a code or a line may straddle two pieces. Errors met
 * while storing lines wait in error_ until Finish() returns them.
 */
#include "fax/fxf_page_decoder.h"

#include "fax/fax_error.h"
#include "fax/t4_codes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace lks::fax {

namespace {

// Longer than any line that is kept, so an overlong line of, say, 2100 pixels is counted in full
// and fails the length test.
constexpr int kLineBufferBytes = 512;  // 4096 pixels
constexpr int kLinePitch = 256;
constexpr int kLinesPerBlock = 256;

// One code tree per colour: a step per input bit from the root to a leaf.
class CodeTree {
  public:
    enum class Kind : std::uint8_t { Inner, Run, EndOfLine, Dead };
    struct Node {
        // Child index for a 0 and a 1 bit; -1 marks a branch that no code uses.
        std::array<std::int16_t, 2> next{-1, -1};
        std::int16_t run = 0;
        Kind kind = Kind::Inner;
    };

    explicit CodeTree(RunColour colour) {
        nodes_.emplace_back();  // root
        for (const T4Code& code : T4TerminatingCodes(colour)) Insert(code);
        for (const T4Code& code : T4MakeUpCodes(colour)) Insert(code);
        for (const T4Code& code : T4ExtendedMakeUpCodes()) Insert(code);
        Insert(kT4EndOfLine);
        // Unused branches of inner nodes all lead to one dead node, so a bit string that is no
        // code ends there instead of at index -1. Leaves keep their -1, so a walk must stop at the
        // first node that is not Inner.
        const auto dead = static_cast<std::int16_t>(nodes_.size());
        nodes_.push_back(Node{{0, 0}, 0, Kind::Dead});
        for (Node& node : nodes_)
            if (node.kind == Kind::Inner)
                for (std::int16_t& next : node.next)
                    if (next < 0) next = dead;
    }

    const Node& At(int index) const { return nodes_[index]; }
    int Step(int index, int bit) const { return nodes_[index].next[bit]; }

  private:
    void Insert(const T4Code& code) {
        int index = 0;
        for (char c : code.bits) {
            const int bit = c == '1';
            // Nodes are addressed by index because emplace_back() may move them and leave a
            // reference dangling. The link is written first, while size() is still the index the
            // new node will get.
            if (nodes_[index].next[bit] < 0) {
                nodes_[index].next[bit] = static_cast<std::int16_t>(nodes_.size());
                nodes_.emplace_back();
            }
            index = nodes_[index].next[bit];
        }
        Node& leaf = nodes_[index];
        leaf.kind = code.run < 0 ? Kind::EndOfLine : Kind::Run;
        leaf.run = static_cast<std::int16_t>(std::max(code.run, 0));
    }

    std::vector<Node> nodes_;
};

const CodeTree& Tree(RunColour colour) {
    static const CodeTree white(RunColour::White);
    static const CodeTree black(RunColour::Black);
    return colour == RunColour::White ? white : black;
}

// Codes looked up 13 bits at a time: the next 13 input bits (the first in bit 0) give the
// code that starts there, or the depth at which the code tree finds no code.
class CodeTable {
  public:
    static constexpr int kBits = 13;
    enum class Kind : std::uint8_t { Run, EndOfLine, Invalid };
    struct Entry {
        std::int16_t run = 0;
        // Bits to consume, for an invalid code too; 0 remains only if 13 bits reach no end in the
        // tree.
        std::uint8_t length = 0;
        Kind kind = Kind::Invalid;
    };

    // Walks the tree for each of the 8192 possible inputs. A short code fills every index that
    // begins with it: a code of the two bits 1, 0 sits in the low bits as 01 and takes 2048
    // entries, all with length 2.
    explicit CodeTable(const CodeTree& tree) : entries_(1u << kBits) {
        for (unsigned index = 0; index < entries_.size(); ++index) {
            int node = 0;
            for (int depth = 1; depth <= kBits; ++depth) {
                node = tree.Step(node, (index >> (depth - 1)) & 1);
                const CodeTree::Node& reached = tree.At(node);
                if (reached.kind == CodeTree::Kind::Inner) continue;
                Entry& entry = entries_[index];
                entry.length = static_cast<std::uint8_t>(depth);
                entry.run = reached.run;
                entry.kind = reached.kind == CodeTree::Kind::Run         ? Kind::Run
                             : reached.kind == CodeTree::Kind::EndOfLine ? Kind::EndOfLine
                                                                         : Kind::Invalid;
                break;
            }
        }
    }

    const Entry* Entries() const { return entries_.data(); }
    static std::size_t Index(std::uint64_t bits) { return bits & ((1u << kBits) - 1); }

  private:
    std::vector<Entry> entries_;
};

const CodeTable& Table(RunColour colour) {
    static const CodeTable white(Tree(RunColour::White));
    static const CodeTable black(Tree(RunColour::Black));
    return colour == RunColour::White ? white : black;
}

// Sets `count` pixels (1 = black) from pixel `from`, most significant bit first.
void SetBits(std::uint8_t* line, int from, int count) {
    // An empty run must stop here: with `from` and `count` both 0 the last pixel would be -1.
    if (count <= 0) return;
    const int first = from >> 3;
    const int last = (from + count - 1) >> 3;
    // `head` masks from the first pixel to the end of its byte, `tail` from the start of the last
    // byte to the last pixel. From 5, count 6 gives 0x07 and 0xE0; from 2, count 3 stays in one
    // byte and gives 0x3F & 0xF8 = 0x38.
    const auto head = static_cast<std::uint8_t>(0xFF >> (from & 7));
    const auto tail = static_cast<std::uint8_t>(0xFF << (7 - ((from + count - 1) & 7)));
    if (first == last) {
        line[first] |= head & tail;
        return;
    }
    line[first] |= head;
    if (last - first > 1)
        std::memset(line + first + 1, 0xFF, static_cast<std::size_t>(last - first - 1));
    line[last] |= tail;
}

}  // namespace

// The state of decoding one page.
class FxfPageDecoder::Page {
  public:
    struct Settings {
        unsigned options;
        int whitespaceFrom;
        int whitespaceTo;
        bool invert;
        bool fine;
        // Points at the decoder's own hook, so a Page must not outlive its decoder.
        const std::function<bool()>* yield;
    };

    explicit Page(const Settings& settings)
        : settings_(settings),
          white_(Table(RunColour::White).Entries()),
          black_(Table(RunColour::Black).Entries()) {}

    // Feeds coded bytes; false once the page has ended (three EOLs) or failed.
    bool Feed(std::span<const std::uint8_t> bytes) {
        return Decode(bytes.data(), bytes.data() + bytes.size(), false) != Step::Ended;
    }

    // Call once, after the last Feed(), since it releases the line blocks. An earlier error leaves
    // `result` untouched; failure to allocate the bitmap leaves it empty.
    int Finish(FaxBitmap& result) {
        if (error_ != 0) return error_;
        if (!ended_) Decode(nullptr, nullptr, true);
        if (error_ != 0) return error_;
        // Data may stop without an EOL after its last line: a whole line still counts.
        if (touched_ && (linePixels_ == 1728 || linePixels_ == 2048)) CountLine();
        if (error_ != 0) return error_;
        // Blank lines at the foot of the page have no later line to flush them.
        FlushBlankLines();
        if (error_ != 0) return error_;
        result = FaxBitmap{};
        if (lines_ == 0) return fax_code::kOk;
        // widest_ is in bytes; rounding up to an even count makes the width a multiple of 16, so 5
        // bytes become 6, or 48 pixels. An all-white page still gets 2 bytes.
        const int widthBytes = std::max(2, (widest_ + 1) & ~1);
        result.width = widthBytes * 8;
        result.height = lines_;
        result.bytesPerLine = widthBytes;
        // Gather the lines, cut to the used width, into one bitmap.
        try {
            result.bits.resize(static_cast<std::size_t>(lines_) * widthBytes);
        } catch (const std::bad_alloc&) {
            result = FaxBitmap{};
            return fax_code::kOutOfMemory;
        }
        std::uint8_t* out = result.bits.data();
        for (int line = 0; line < lines_; ++line, out += widthBytes)
            std::memcpy(out, StoredLine(line), static_cast<std::size_t>(widthBytes));
        blocks_.clear();
        return fax_code::kOk;
    }

    int InvalidCodes() const { return invalid_; }

  private:
    enum class Step { Going, NeedMore, Ended };

    // Decodes codes from the bits held and the bytes from `next` to `end` until both run
    // short; at the end of the data (`last`) a code is taken when all of its bits are there.
    Step Decode(const std::uint8_t* next, const std::uint8_t* end, bool last) {
        // Held in locals: the line buffer's byte writes could otherwise alias them.
        std::uint64_t bits = bits_;
        int count = count_;
        int pixels = linePixels_;
        bool touched = touched_;
        const CodeTable::Entry* table = colour_ == RunColour::White ? white_ : black_;
        std::uint8_t* const line = line_.data();
        // Adds bytes while a whole one fits: 56 held bits become 64. New bits go above the held
        // ones, so the bits above `count` must be zero.
        const auto refill = [&] {
            while (count <= 56 && next != end) {
                bits |= static_cast<std::uint64_t>(*next++) << count;
                count += 8;
            }
        };
        const auto consume = [&bits, &count](int n) {
            // Shifting a 64-bit value by 64 is undefined, so emptying a full store is a case of
            // its own.
            bits = n >= 64 ? 0 : bits >> n;
            count -= n;
        };
        // EndOfLine() reads and resets these members, so each call to it stands between store()
        // and load(); otherwise it would judge the line by old values and the locals would miss
        // the reset.
        const auto store = [&] {
            linePixels_ = pixels;
            touched_ = touched;
            colour_ = table == white_ ? RunColour::White : RunColour::Black;
        };
        const auto load = [&] {
            pixels = linePixels_;
            touched = touched_;
            table = colour_ == RunColour::White ? white_ : black_;
        };
        const auto leave = [&](Step step) {
            bits_ = bits;
            count_ = count;
            store();
            return step;
        };
        for (;;) {
            if (!inFill_ && !skipping_ && !waitingForEol_) {
                // The common case: runs within a line, with bits enough for any code.
                const CodeTable::Entry* const white = white_;
                const CodeTable::Entry* const black = black_;
                bool ran = false;
                for (;;) {
                    // A table entry takes at most 13 bits, so with 32 held the code needs no
                    // length check.
                    if (count < 32) {
                        refill();
                        if (count < 32) break;
                    }
                    if ((bits & 0x7FF) == 0) break;  // fill bits or an EOL
                    const CodeTable::Entry entry = table[CodeTable::Index(bits)];
                    if (entry.kind != CodeTable::Kind::Run) break;
                    bits >>= entry.length;
                    count -= entry.length;
                    ran = true;
                    const int run = entry.run;
                    // At pixel 4090 a run of 10 would write past the 4096 pixels of line_.
                    if (pixels + run > kLineBufferBytes * 8) continue;  // dropped, colour stays
                    if (table == black) SetBits(line, pixels, run);
                    pixels += run;
                    touched = true;
                    // Only a terminating code (0 to 63) completes a run and switches colour. 1728
                    // white pixels are the make-up code 1728, which keeps white, and then the
                    // white code 0.
                    if (run < 64) table = table == white ? black : white;
                }
                // The loop stops at an EOL without handling it, so a single reset here is enough
                // to break a series of EOLs.
                if (ran) consecutiveEols_ = 0;
            }
            if (count < 32) refill();
            if (inFill_) {
                // Eleven or more zeros: the next 1 bit ends an EOL.
                const std::uint64_t held =
                    count >= 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
                // Only fill is held. inFill_ stays set, so fill may run on into later Feed()
                // calls.
                if (held == 0) {
                    consume(count);
                    if (next != end) continue;
                    return leave(Step::NeedMore);
                }
                // Eleven zeros are already gone; held bits 0, 0, 0, 1 then give 3 + 1 = 4 bits to
                // drop, the closing 1 included.
                consume(std::countr_zero(bits) + 1);
                inFill_ = false;
                store();
                const bool going = EndOfLine();
                load();
                if (!going) return leave(Step::Ended);
                continue;
            }
            if (skipping_) {
                // After an invalid code, 1 bits up to the next 0 are ignored.
                consume(std::min(std::countr_one(bits), count));
                if (count == 0) {
                    if (next != end) continue;
                    return leave(Step::NeedMore);
                }
                skipping_ = false;
            }
            // Fewer than 13 bits may cut a code in two, so they wait for more input; at the end of
            // the data the length test below decides.
            if (count < CodeTable::kBits && !last) return leave(Step::NeedMore);
            // Tested before the table lookup because fill can push the closing 1 of an EOL far
            // beyond the 13 bits an entry sees.
            if (count >= 11 && (bits & 0x7FF) == 0) {
                consume(11);
                inFill_ = true;
                continue;
            }
            const CodeTable::Entry entry = table[CodeTable::Index(bits)];
            // A code cut off by the end of the data is dropped.
            if (entry.length == 0 || entry.length > count) {
                consume(count);
                if (next != end) continue;
                return leave(Step::NeedMore);
            }
            consume(entry.length);
            if (entry.kind == CodeTable::Kind::Run) [[likely]] {
                consecutiveEols_ = 0;
                if (waitingForEol_) continue;
                const int run = entry.run;
                if (pixels + run > kLineBufferBytes * 8) continue;  // dropped, colour stays
                if (table == black_) SetBits(line, pixels, run);
                pixels += run;
                touched = true;
                if (run < 64) table = table == white_ ? black_ : white_;
            } else if (entry.kind == CodeTable::Kind::EndOfLine) {
                store();
                const bool going = EndOfLine();
                load();
                if (!going) return leave(Step::Ended);
            } else {
                // The line goes on in the same colour after the skip; its pixel count at the next
                // EOL decides whether it is kept.
                ++invalid_;
                skipping_ = true;
            }
        }
    }

    bool EndOfLine() {
        waitingForEol_ = false;
        if (touched_ && (linePixels_ == 1728 || linePixels_ == 2048)) CountLine();
        std::memset(line_.data(), 0, line_.size());
        linePixels_ = 0;
        touched_ = false;
        colour_ = RunColour::White;
        if (error_ != 0) return false;
        // A decoded run resets the counter, so the EOLs around a line each count 1, while EOLs
        // directly after one another count 1, 2, 3 and end the page.
        ended_ = ++consecutiveEols_ >= 3;
        return !ended_;
    }

    void CountLine() {
        const int bytes = linePixels_ / 8;
        const bool blank = std::all_of(line_.begin(), line_.begin() + bytes,
                                       [](std::uint8_t b) { return b == 0; });
        // Blank lines are only counted until a line with black arrives, as the length of their run
        // decides how many are stored. With either limit at 0 they are stored as they come.
        if (settings_.whitespaceFrom != 0 && settings_.whitespaceTo != 0) {
            if (blank) {
                ++heldBlank_;
                return;
            }
            FlushBlankLines();
        }
        Output(std::span(line_.data(), static_cast<std::size_t>(bytes)));
    }

    void FlushBlankLines() {
        if (heldBlank_ == 0) return;
        // With limits 10 and 3, 12 held lines become 3, but 9 stay 9.
        const int count =
            heldBlank_ >= settings_.whitespaceFrom ? settings_.whitespaceTo : heldBlank_;
        heldBlank_ = 0;
        const std::array<std::uint8_t, 256> blank{};
        // 216 bytes are 1728 pixels. This serves wide pages too, since Store() leaves the rest of
        // the slot white and blank lines do not widen the page.
        for (int i = 0; i < count && error_ == 0; ++i) Output(std::span(blank.data(), 216));
    }

    void Output(std::span<const std::uint8_t> line) {
        // NOLINTNEXTLINE(bugprone-branch-clone): a fine line goes once, whatever else is asked
        if (settings_.fine) {
            Store(line);
        } else if (settings_.options & kDecodeDoubleHeight) {
            Store(line);
            Store(line);
        } else if (settings_.options & kDecodeHalfWidth) {
            std::array<std::uint8_t, 128> half{};
            // Two pixels become one, black if either was. Pixels 10 and 11 are read with shift 4
            // and set pixel 5, mask 0x04 of byte 0.
            for (std::size_t pixel = 0; pixel < line.size() * 8; pixel += 2) {
                const int pair = (line[pixel >> 3] >> (6 - (pixel & 7))) & 3;
                if (pair != 0)
                    half[pixel >> 4] |= static_cast<std::uint8_t>(0x80 >> ((pixel >> 1) & 7));
            }
            Store(std::span(half.data(), line.size() / 2));
        } else {
            Store(line);
        }
        ++emitted_;
        if ((settings_.options & kDecodeYield) && settings_.yield && *settings_.yield &&
            emitted_ % 16 == 0 && !(*settings_.yield)())
            error_ = fax_code::kQuitMessage;
    }

    void Store(std::span<const std::uint8_t> line) {
        // The limit bounds memory: 32768 lines fill 128 blocks of 64 KiB, 8 MiB in all.
        if (lines_ >= kMaxPageLines) {
            error_ = fax_code::kNotFxfFile;
            return;
        }
        // make_unique zeroes the block, so the bytes past a 216-byte line start out white.
        try {
            if (lines_ % kLinesPerBlock == 0)
                blocks_.push_back(std::make_unique<std::uint8_t[]>(kLinesPerBlock * kLinePitch));
        } catch (const std::bad_alloc&) {
            error_ = fax_code::kOutOfMemory;
            return;
        }
        std::uint8_t* slot = StoredLine(lines_);
        std::copy(line.begin(), line.end(), slot);
        const auto last =
            std::find_if(line.rbegin(), line.rend(), [](std::uint8_t b) { return b != 0; });
        widest_ = std::max(widest_, static_cast<int>(line.rend() - last));
        // Inverts the whole slot, so a 216-byte line beside a 256-byte one is white beyond its
        // end.
        if (settings_.invert)
            for (int i = 0; i < kLinePitch; ++i) slot[i] = static_cast<std::uint8_t>(~slot[i]);
        ++lines_;
    }

    std::uint8_t* StoredLine(int line) {
        return blocks_[static_cast<std::size_t>(line / kLinesPerBlock)].get() +
               static_cast<std::size_t>(line % kLinesPerBlock) * kLinePitch;
    }

    Settings settings_;
    const CodeTable::Entry* white_;
    const CodeTable::Entry* black_;
    std::array<std::uint8_t, kLineBufferBytes> line_{};
    int linePixels_ = 0;
    bool touched_ = false;
    RunColour colour_ = RunColour::White;
    std::uint64_t bits_ = 0;  // input bits not yet decoded, the next in bit 0
    int count_ = 0;
    bool inFill_ = false;
    bool waitingForEol_ = true;
    bool skipping_ = false;
    bool ended_ = false;
    int consecutiveEols_ = 0;
    int heldBlank_ = 0;
    int invalid_ = 0;
    int emitted_ = 0;
    int error_ = 0;
    // Decoded lines, kLinePitch bytes each, kLinesPerBlock to a block.
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    int lines_ = 0;
    int widest_ = 0;
};

// Builds the shared tables up front, so a later decode only fetches them.
FxfPageDecoder::FxfPageDecoder() {
    Table(RunColour::White);
    Table(RunColour::Black);
}

// A request for both scalings is dropped whole, the yield bit with it: 7 changes nothing. From the
// initial 3, asking for 4 clears 2 and gives 5.
void FxfPageDecoder::SetDecoderOptions(unsigned flags) {
    const unsigned scaling = kDecodeDoubleHeight | kDecodeHalfWidth;
    if ((flags & scaling) == scaling) return;
    if (flags & scaling) options_ &= ~scaling;
    options_ |= flags;
}

void FxfPageDecoder::ClearDecoderOptions(unsigned flags) {
    options_ &= ~flags;
}

// Accepted limits satisfy from >= to >= 0; refused ones leave the old pair in place.
int FxfPageDecoder::SetWhitespaceLimits(int from, int to) {
    if (from < to || (from == 0 && to != 0) || to < 0) return fax_code::kBadArgument;
    whitespaceFrom_ = from;
    whitespaceTo_ = to;
    return fax_code::kOk;
}

// The stored headers change once the file opens and the page is found, even if decoding fails
// later; after a read error the invalid-code count keeps its old value.
int FxfPageDecoder::DecodeFxfPage(const std::string& fileName, int page, bool invert,
                                  FaxBitmap& result) {
    FxfReader reader;
    if (int code = reader.Open(fileName); code != fax_code::kOk) return code;
    fileHeader_ = reader.Header();
    if (int code = reader.SeekPage(page); code != fax_code::kOk) return code;
    pageHeader_ = reader.PageHeader();
    Page decoding({options_, whitespaceFrom_, whitespaceTo_, invert, pageHeader_.Fine(), &yield_});
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        const long size = reader.ReadImage(buffer);
        if (size < 0) return static_cast<int>(size);
        if (size == 0) break;
        if (!decoding.Feed(std::span(buffer.data(), static_cast<std::size_t>(size)))) break;
    }
    invalidCodes_ = decoding.InvalidCodes();
    return decoding.Finish(result);
}

int FxfPageDecoder::DecodeImage(std::span<const std::uint8_t> image, std::uint16_t flags,
                                bool invert, FaxBitmap& result) {
    pageHeader_ = FxfPageHeader{static_cast<std::uint32_t>(image.size()), flags};
    Page decoding({options_, whitespaceFrom_, whitespaceTo_, invert, pageHeader_.Fine(), &yield_});
    if (!pageHeader_.LineRecords()) {
        decoding.Feed(image);
    } else {
        // Line records: a 16-bit count, then that many bytes, of which 4096 are read.
        while (image.size() >= 2) {
            // Low byte first: 0x10, 0x01 give 272. A count beyond the bytes left is an error, but
            // a single byte left at the end is ignored.
            const std::size_t count = static_cast<std::size_t>(image[0] | image[1] << 8);
            if (count > image.size() - 2) return fax_code::kNotFxfFile;
            if (!decoding.Feed(image.subspan(2, std::min(count, kFxfMaxRecordBytes)))) break;
            // Moves on by the full count even when only 4096 bytes were fed, or the next count
            // would be read from inside this record.
            image = image.subspan(2 + count);
        }
    }
    invalidCodes_ = decoding.InvalidCodes();
    return decoding.Finish(result);
}

}  // namespace lks::fax
