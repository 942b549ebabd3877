#include "fax/fxf_page_decoder.h"

#include "fax/fax_error.h"
#include "fax/t4_codes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace lks::fax {

namespace {

constexpr int kLineBufferBytes = 512;  // 4096 pixels
constexpr int kLinePitch = 256;
constexpr int kLinesPerStep = 1024;

// One code tree per colour: a step per input bit from the root to a leaf.
class CodeTree {
  public:
    enum class Kind : std::uint8_t { Inner, Run, EndOfLine, Dead };
    struct Node {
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

void SetBits(std::uint8_t* line, int from, int count) {
    int index = from;
    const int end = from + count;
    while (index < end && (index & 7) != 0) {
        line[index >> 3] |= static_cast<std::uint8_t>(0x80 >> (index & 7));
        ++index;
    }
    if (end - index >= 8) {
        std::memset(line + (index >> 3), 0xFF, static_cast<std::size_t>((end - index) >> 3));
        index += (end - index) & ~7;
    }
    while (index < end) {
        line[index >> 3] |= static_cast<std::uint8_t>(0x80 >> (index & 7));
        ++index;
    }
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
        const std::function<bool()>* yield;
    };

    explicit Page(const Settings& settings) : settings_(settings) {}

    // Feeds coded bytes; false once the page has ended (three EOLs) or failed.
    bool Feed(std::span<const std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) {
            for (int i = 0; i < 8; ++i) {
                if (!Bit((byte >> i) & 1)) return false;
            }
        }
        return true;
    }

    int Finish(FaxBitmap& result) {
        if (error_ != 0) return error_;
        // Data may stop without an EOL after its last line: a whole line still counts.
        if (touched_ && (linePixels_ == 1728 || linePixels_ == 2048)) CountLine();
        if (error_ != 0) return error_;
        FlushBlankLines();
        if (error_ != 0) return error_;
        result = FaxBitmap{};
        if (lines_ == 0) return fax_code::kOk;
        const int widthBytes = std::max(2, (widest_ + 1) & ~1);
        result.width = widthBytes * 8;
        result.height = lines_;
        result.bytesPerLine = widthBytes;
        // Pack the lines to the used width, in place.
        for (int line = 0; line < lines_; ++line)
            std::memmove(store_.data() + static_cast<std::size_t>(line) * widthBytes,
                         store_.data() + static_cast<std::size_t>(line) * kLinePitch,
                         static_cast<std::size_t>(widthBytes));
        store_.resize(static_cast<std::size_t>(lines_) * widthBytes);
        store_.shrink_to_fit();
        result.bits = std::move(store_);
        return fax_code::kOk;
    }

    int InvalidCodes() const { return invalid_; }

  private:
    bool Bit(int bit) {
        if (bit == 0) {
            skipping_ = false;
            if (++zeros_ > 11) return true;  // fill before an EOL
        } else {
            if (zeros_ >= 11) {
                zeros_ = 0;
                return EndOfLine();
            }
            zeros_ = 0;
            if (skipping_) return true;
        }
        const CodeTree& tree = Tree(colour_);
        node_ = tree.Step(node_, bit);
        const CodeTree::Node& node = tree.At(node_);
        switch (node.kind) {
            case CodeTree::Kind::Inner:
                return true;
            case CodeTree::Kind::EndOfLine:
                zeros_ = 0;
                return EndOfLine();
            case CodeTree::Kind::Run:
                Run(node.run);
                return error_ == 0;
            case CodeTree::Kind::Dead:
                ++invalid_;
                node_ = 0;
                skipping_ = true;
                return true;
        }
        return true;
    }

    void Run(int run) {
        node_ = 0;
        consecutiveEols_ = 0;
        if (waitingForEol_) return;
        if (linePixels_ + run > kLineBufferBytes * 8) return;  // dropped, colour stays
        if (colour_ == RunColour::Black) SetBits(line_.data(), linePixels_, run);
        linePixels_ += run;
        touched_ = true;
        if (run < 64) colour_ = colour_ == RunColour::White ? RunColour::Black : RunColour::White;
    }

    bool EndOfLine() {
        node_ = 0;
        waitingForEol_ = false;
        if (touched_ && (linePixels_ == 1728 || linePixels_ == 2048)) CountLine();
        std::memset(line_.data(), 0, line_.size());
        linePixels_ = 0;
        touched_ = false;
        colour_ = RunColour::White;
        if (error_ != 0) return false;
        return ++consecutiveEols_ < 3;
    }

    void CountLine() {
        const int bytes = linePixels_ / 8;
        const bool blank = std::all_of(line_.begin(), line_.begin() + bytes,
                                       [](std::uint8_t b) { return b == 0; });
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
        const int count =
            heldBlank_ >= settings_.whitespaceFrom ? settings_.whitespaceTo : heldBlank_;
        heldBlank_ = 0;
        const std::array<std::uint8_t, 256> blank{};
        for (int i = 0; i < count && error_ == 0; ++i) Output(std::span(blank.data(), 216));
    }

    void Output(std::span<const std::uint8_t> line) {
        if (settings_.fine) {
            Store(line);
        } else if (settings_.options & kDecodeDoubleHeight) {
            Store(line);
            Store(line);
        } else if (settings_.options & kDecodeHalfWidth) {
            std::array<std::uint8_t, 128> half{};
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
        if (lines_ >= kMaxPageLines) {
            error_ = fax_code::kNotFxfFile;
            return;
        }
        try {
            if (lines_ % kLinesPerStep == 0)
                store_.resize(static_cast<std::size_t>(lines_ + kLinesPerStep) * kLinePitch);
        } catch (const std::bad_alloc&) {
            error_ = fax_code::kOutOfMemory;
            return;
        }
        std::uint8_t* slot = store_.data() + static_cast<std::size_t>(lines_) * kLinePitch;
        std::copy(line.begin(), line.end(), slot);
        const auto last =
            std::find_if(line.rbegin(), line.rend(), [](std::uint8_t b) { return b != 0; });
        widest_ = std::max(widest_, static_cast<int>(line.rend() - last));
        if (settings_.invert)
            for (int i = 0; i < kLinePitch; ++i) slot[i] = static_cast<std::uint8_t>(~slot[i]);
        ++lines_;
    }

    Settings settings_;
    std::array<std::uint8_t, kLineBufferBytes> line_{};
    int linePixels_ = 0;
    bool touched_ = false;
    RunColour colour_ = RunColour::White;
    int node_ = 0;
    bool waitingForEol_ = true;
    bool skipping_ = false;
    int zeros_ = 0;
    int consecutiveEols_ = 0;
    int heldBlank_ = 0;
    int invalid_ = 0;
    int emitted_ = 0;
    int error_ = 0;
    std::vector<std::uint8_t> store_;
    int lines_ = 0;
    int widest_ = 0;
};

FxfPageDecoder::FxfPageDecoder() {
    Tree(RunColour::White);
    Tree(RunColour::Black);
}

void FxfPageDecoder::SetDecoderOptions(unsigned flags) {
    const unsigned scaling = kDecodeDoubleHeight | kDecodeHalfWidth;
    if ((flags & scaling) == scaling) return;
    if (flags & scaling) options_ &= ~scaling;
    options_ |= flags;
}

void FxfPageDecoder::ClearDecoderOptions(unsigned flags) {
    options_ &= ~flags;
}

int FxfPageDecoder::SetWhitespaceLimits(int from, int to) {
    if (from < to || (from == 0 && to != 0) || to < 0) return fax_code::kBadArgument;
    whitespaceFrom_ = from;
    whitespaceTo_ = to;
    return fax_code::kOk;
}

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
            const std::size_t count = static_cast<std::size_t>(image[0] | image[1] << 8);
            if (count > image.size() - 2) return fax_code::kNotFxfFile;
            if (!decoding.Feed(image.subspan(2, std::min(count, kFxfMaxRecordBytes)))) break;
            image = image.subspan(2 + count);
        }
    }
    invalidCodes_ = decoding.InvalidCodes();
    return decoding.Finish(result);
}

}  // namespace lks::fax
