/*
 * Compresses bytes by replacing repeats with references into a sliding window and then coding the
 * result with Huffman codes, and reverses it. Encode keeps recent input in a ring, gets the
 * longest earlier match from search trees, and emits a literal or a length and a distance.
 * Literals and lengths share an adaptive tree that both sides update after each symbol; distances
 * use a fixed code. The stream holds neither tree nor end mark, so encoder and decoder must start
 * from the same state and change it in the same order, and Decode must be given the size.
 */
#include "platform/lzh_coder.h"

#include <array>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>

namespace lks::platform {

namespace {

constexpr int kRingSize = 4096;                          // N
constexpr int kLookAhead = 60;                           // F
constexpr int kThreshold = 2;                            // longest match sent as literals
constexpr int kNil = kRingSize;                          // the empty tree node
// Symbols 0 to 255 are literal bytes; a match of n bytes is symbol 253 + n, so 256 means 3 bytes
// and 313 means 60.
constexpr int kSymbols = 256 - kThreshold + kLookAhead;  // 314
constexpr int kTreeSize = kSymbols * 2 - 1;              // 627
constexpr int kRoot = kTreeSize - 1;                     // 626
constexpr unsigned kMaxFrequency = 0x8000;
constexpr int kStart = kRingSize - kLookAhead;  // 4036
constexpr int kRingMask = kRingSize - 1;

// Code lengths of the upper 6 bits of a match distance; the codes are canonical.
constexpr std::array<uint8_t, 64> kPositionLength = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

struct PositionTables {
    std::array<uint8_t, 64> code{};     // the code, left-aligned in 8 bits
    std::array<uint8_t, 256> upper{};   // by the first 8 bits read: the upper 6 bits
    std::array<uint8_t, 256> length{};  // and the code's length
};

constexpr PositionTables MakePositionTables() {
    PositionTables t;
    unsigned code = 0;
    for (int i = 0; i < 64; ++i) {
        t.code[i] = static_cast<uint8_t>(code);
        // A code of n bits owns every byte value that begins with it: entry 0 has 3 bits and fills
        // indexes 0 to 31, entry 1 has 4 bits and fills 32 to 47. The spans add up to exactly 256,
        // so every index gets a value.
        const unsigned span = 1u << (8 - kPositionLength[i]);
        for (unsigned k = 0; k < span; ++k) {
            t.upper[code + k] = static_cast<uint8_t>(i);
            t.length[code + k] = kPositionLength[i];
        }
        code += span;
    }
    return t;
}

constexpr PositionTables kPosition = MakePositionTables();
static_assert(kPosition.code[63] == 0xff && kPosition.code[1] == 0x20);

// The adaptive Huffman tree of the literals and match lengths.
class AdaptiveTree {
  public:
    // Slots are kept in order of rising frequency, the root last, and two sons sit side by side,
    // the first at an even slot. A son_ value below kTreeSize is the first slot of such a pair; a
    // larger one is a leaf, the symbol plus kTreeSize.
    AdaptiveTree() {
        for (int i = 0; i < kSymbols; ++i) {
            freq_[i] = 1;
            son_[i] = i + kTreeSize;
            parent_[i + kTreeSize] = i;
        }
        for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
            freq_[j] = freq_[i] + freq_[i + 1];
            son_[j] = i;
            parent_[i] = parent_[i + 1] = j;
        }
        // A sentinel above any count, since Update rebuilds at 0x8000: it stops Update's scan at
        // the end of the slots. The root's parent of 0 ends the climb there; no other slot has
        // parent 0, because parents lie above their sons.
        freq_[kTreeSize] = 0xffff;
        parent_[kRoot] = 0;
    }

    // The path from the root to the symbol's leaf, one bit per entry, root first.
    int CodeOf(int symbol, std::array<uint8_t, kTreeSize>& bits) const {
        assert(symbol >= 0 && symbol < kSymbols);
        // Each slot's bit is whether it is the second son; collected from the leaf up.
        int length = 0;
        for (int k = parent_[symbol + kTreeSize]; k != kRoot; k = parent_[k])
            bits[length++] = static_cast<uint8_t>(k & 1);
        for (int a = 0, b = length - 1; a < b; ++a, --b) std::swap(bits[a], bits[b]);
        return length;
    }

    int RootSon() const { return son_[kRoot]; }
    int Son(int node) const { return son_[node]; }

    // Adds one to the symbol's slot and every slot above it, restoring the order on the way up.
    // Both sides must call it after coding the symbol, never before, or the decoder would walk a
    // different tree.
    void Update(int symbol) {
        if (freq_[kRoot] == kMaxFrequency) Rebuild();
        int c = parent_[symbol + kTreeSize];
        do {
            const unsigned k = ++freq_[c];
            int l = c + 1;
            if (k > freq_[l]) {
                // Finds the last slot still below the new count and swaps the two subtrees. On a
                // new tree, symbol 0 rises to 2 in slot 0; slots 1 to 313 hold 1 and slot 314
                // holds 2, so it trades places with slot 313 and the climb goes on from there.
                while (k > freq_[++l]) {
                }
                --l;
                freq_[c] = freq_[l];
                freq_[l] = k;
                const int i = son_[c];
                // A leaf has one parent entry, while an inner node stands for a pair of slots, so
                // both sons must be pointed at the new place.
                parent_[i] = l;
                if (i < kTreeSize) parent_[i + 1] = l;
                const int j = son_[l];
                son_[l] = i;
                parent_[j] = c;
                if (j < kTreeSize) parent_[j + 1] = c;
                son_[c] = j;
                c = l;
            }
            c = parent_[c];
        } while (c != 0);
    }

  private:
    // Halves every frequency (rounding up) and builds the tree again.
    void Rebuild() {
        // Leaves are packed to the front in their present order, which halving keeps sorted.
        // Rounding up keeps every count at least 1.
        int j = 0;
        for (int i = 0; i < kTreeSize; ++i) {
            if (son_[i] >= kTreeSize) {
                freq_[j] = (freq_[i] + 1) / 2;
                son_[j] = son_[i];
                ++j;
            }
        }
        for (int i = 0, n = kSymbols; n < kTreeSize; i += 2, ++n) {
            const unsigned f = freq_[i] + freq_[i + 1];
            freq_[n] = f;
            // Looks down for the place that keeps the counts sorted. The sum is no smaller than
            // either of its parts, so the search stops at the pair's second slot at the latest and
            // the pair itself never moves.
            int k = n - 1;
            while (f < freq_[k]) --k;
            ++k;
            const size_t count = static_cast<size_t>(n - k);
            // k may be n, one past the last son: nothing moves then.
            std::memmove(freq_.data() + k + 1, freq_.data() + k, count * sizeof(freq_[0]));
            freq_[k] = f;
            std::memmove(son_.data() + k + 1, son_.data() + k, count * sizeof(son_[0]));
            son_[k] = i;
        }
        // The moves above changed only counts and sons, so the parent links are derived afresh;
        // the root is nobody's son and keeps its 0.
        for (int i = 0; i < kTreeSize; ++i) {
            const int k = son_[i];
            if (k >= kTreeSize)
                parent_[k] = i;
            else
                parent_[k] = parent_[k + 1] = i;
        }
    }

    std::array<unsigned, kTreeSize + 1> freq_{};
    std::array<int, kTreeSize + kSymbols> parent_{};
    std::array<int, kTreeSize> son_{};
};

// Packs bits into bytes, highest bit first. It holds a reference to the callback, which must
// outlive it, and the last partial byte is written only by Flush.
class BitWriter {
  public:
    explicit BitWriter(const LzhWriteByte& write) : write_(write) {}
    void Put(int count, unsigned value) {
        for (int i = count - 1; i >= 0; --i) Bit((value >> i) & 1u);
    }
    void Bit(unsigned bit) {
        byte_ = static_cast<uint8_t>((byte_ << 1) | bit);
        if (++filled_ == 8) {
            write_(byte_);
            byte_ = 0;
            filled_ = 0;
        }
    }
    void Flush() {
        if (filled_ == 0) return;
        // The unused low bits of the last byte become zeros.
        write_(static_cast<uint8_t>(byte_ << (8 - filled_)));
        byte_ = 0;
        filled_ = 0;
    }

  private:
    const LzhWriteByte& write_;
    uint8_t byte_ = 0;
    int filled_ = 0;
};

class BitReader {
  public:
    explicit BitReader(const LzhReadByte& read) : read_(read) {}
    unsigned Bit() {
        if (left_ == 0) {
            uint8_t next = 0;
            // Once the source reports its end it is not asked again, and every later bit is 0, so
            // a decoder can read past the last byte.
            if (!ended_ && !read_(next)) {
                ended_ = true;
                next = 0;
            }
            byte_ = ended_ ? 0 : next;
            left_ = 8;
        }
        --left_;
        return (byte_ >> left_) & 1u;
    }
    unsigned Get(int count) {
        unsigned value = 0;
        for (int i = 0; i < count; ++i) value = (value << 1) | Bit();
        return value;
    }

  private:
    const LzhReadByte& read_;
    uint8_t byte_ = 0;
    int left_ = 0;
    bool ended_ = false;
};

// The ring with its mirror and the match-search trees of the encoder.
struct EncoderTables {
    // The first 59 bytes are repeated past the end, so a 60-byte comparison starting at any
    // position runs straight on without wrapping.
    std::array<uint8_t, kRingSize + kLookAhead - 1> ring{};
    // Index kNil is a spare entry in these arrays: links may be written through an absent son
    // without a test. The extra 256 entries of right are the roots, one tree for each first byte;
    // a root has only a right son.
    std::array<int, kRingSize + 1> left{};
    std::array<int, kRingSize + 257> right{};
    std::array<int, kRingSize + 1> parent{};
    AdaptiveTree tree;
    std::array<uint8_t, kTreeSize> bits{};
    int matchLength = 0;
    int matchPosition = 0;

    EncoderTables() {
        for (int i = kRingSize + 1; i <= kRingSize + 256; ++i) right[i] = kNil;
        // A parent of kNil marks a position that is in no tree, which Delete relies on.
        for (int i = 0; i < kRingSize; ++i) parent[i] = kNil;
        std::memset(ring.data(), ' ', kStart);
    }

    // Adds the string at r to the tree of its first byte and, on the way down, leaves the longest
    // match found in matchLength and matchPosition. The caller must use these before the next
    // Insert overwrites them.
    void Insert(int r) {
        assert(r >= 0 && r < kRingSize);
        int cmp = 1;
        const uint8_t* key = &ring[r];
        int p = kRingSize + 1 + key[0];
        right[r] = left[r] = kNil;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (right[p] != kNil) {
                    p = right[p];
                } else {
                    right[p] = r;
                    parent[r] = p;
                    return;
                }
            } else {
                if (left[p] != kNil) {
                    p = left[p];
                } else {
                    left[p] = r;
                    parent[r] = p;
                    return;
                }
            }
            int i = 1;
            for (; i < kLookAhead; ++i) {
                cmp = key[i] - ring[p + i];
                if (cmp != 0) break;
            }
            if (i > kThreshold) {
                // Distances are stored less one: the byte just before r gives 0. Among equal
                // lengths the nearest wins, as its code is never longer.
                const int distance = ((r - p) & kRingMask) - 1;
                if (i > matchLength) {
                    matchPosition = distance;
                    matchLength = i;
                    if (matchLength >= kLookAhead) break;
                } else if (i == matchLength && distance < matchPosition) {
                    matchPosition = distance;
                }
            }
        }
        // All 60 bytes are equal, so r takes over p's place in the tree and p drops out; the newer
        // position stays in the window longer.
        parent[r] = parent[p];
        left[r] = left[p];
        right[r] = right[p];
        parent[left[p]] = r;
        parent[right[p]] = r;
        if (right[parent[p]] == p)
            right[parent[p]] = r;
        else
            left[parent[p]] = r;
        parent[p] = kNil;
    }

    void Delete(int p) {
        if (parent[p] == kNil) return;
        int q;
        if (right[p] == kNil) {
            q = left[p];
        } else if (left[p] == kNil) {
            q = right[p];
        } else {
            // With two sons, the largest node of the left subtree takes p's place, which keeps the
            // search order.
            q = left[p];
            if (right[q] != kNil) {
                do {
                    q = right[q];
                } while (right[q] != kNil);
                right[parent[q]] = left[q];
                parent[left[q]] = parent[q];
                left[q] = left[p];
                parent[left[p]] = q;
            }
            right[q] = right[p];
            parent[right[p]] = q;
        }
        parent[q] = parent[p];
        if (right[parent[p]] == p)
            right[parent[p]] = q;
        else
            left[parent[p]] = q;
        parent[p] = kNil;
    }

    void PutSymbol(BitWriter& out, int symbol) {
        const int length = tree.CodeOf(symbol, bits);
        for (int i = 0; i < length; ++i) out.Bit(bits[i]);
        tree.Update(symbol);
    }

    void PutPosition(BitWriter& out, int position) {
        assert(position >= 0 && position < kRingSize);
        const int upper = position >> 6;
        // Position 100 has upper part 1, sent as the 4 bits 0010, and low part 36, sent as 100100.
        out.Put(kPositionLength[upper], kPosition.code[upper] >> (8 - kPositionLength[upper]));
        out.Put(6, static_cast<unsigned>(position) & 0x3fu);
    }
};

struct DecoderTables {
    std::array<uint8_t, kRingSize> ring{};
    AdaptiveTree tree;
    // Must match the encoder's fill, because early matches may refer to these spaces.
    DecoderTables() { std::memset(ring.data(), ' ', kStart); }
};

template <typename T>
std::unique_ptr<T> AllocateTables() {
    try {
        return std::make_unique<T>();
    } catch (const std::bad_alloc&) {
        throw ElzhException(kLzhNoMemoryText);
    }
}

}  // namespace

uint64_t Encode(const LzhWriteByte& write, const LzhReadByte& read) {
    const std::unique_ptr<EncoderTables> t = AllocateTables<EncoderTables>();
    BitWriter out(write);
    int s = 0;
    int r = kStart;
    int length = 0;
    uint8_t c = 0;
    while (length < kLookAhead && read(c)) t->ring[r + length++] = c;
    uint64_t consumed = static_cast<uint64_t>(length);
    // Enters the 60 positions before the data, so that leading spaces can already match; r comes
    // last so that its match is the one left for the loop.
    for (int i = 1; i <= kLookAhead; ++i) t->Insert(r - i);
    t->Insert(r);
    while (length > 0) {
        // Past the end of the input the ring holds bytes that are not part of it, so a match may
        // not run beyond what remains.
        if (t->matchLength > length) t->matchLength = length;
        if (t->matchLength <= kThreshold) {
            t->matchLength = 1;
            t->PutSymbol(out, t->ring[r]);
        } else {
            t->PutSymbol(out, 255 - kThreshold + t->matchLength);
            t->PutPosition(out, t->matchPosition);
        }
        // Kept apart because each Insert below changes matchLength.
        const int last = t->matchLength;
        int i = 0;
        // For each byte taken in, the position about to be overwritten must leave the trees while
        // its old text is still there. After the input ends, read may be called again and must go
        // on returning false.
        for (; i < last && read(c); ++i) {
            t->Delete(s);
            t->ring[s] = c;
            if (s < kLookAhead - 1) t->ring[s + kRingSize] = c;
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            t->Insert(r);
        }
        consumed += static_cast<uint64_t>(i);
        // With no more input the window still advances, but the look-ahead shrinks until nothing
        // is left.
        for (; i < last; ++i) {
            t->Delete(s);
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            if (--length > 0) t->Insert(r);
        }
    }
    out.Flush();
    return consumed;
}

void Decode(uint64_t size, const LzhWriteByte& write, const LzhReadByte& read) {
    if (size == 0) return;
    const std::unique_ptr<DecoderTables> t = AllocateTables<DecoderTables>();
    BitReader in(read);
    int r = kStart;
    uint64_t count = 0;
    const auto put = [&](uint8_t byte) {
        write(byte);
        t->ring[static_cast<size_t>(r)] = byte;
        r = (r + 1) & kRingMask;
        ++count;
    };
    while (count < size) {
        int node = t->tree.RootSon();
        while (node < kTreeSize) node = t->tree.Son(node + static_cast<int>(in.Bit()));
        const int symbol = node - kTreeSize;
        t->tree.Update(symbol);
        if (symbol < 256) {
            put(static_cast<uint8_t>(symbol));
            continue;
        }
        // Eight bits cover the longest code and may include some of the low six; the rest, length
        // - 2 bits, follows. For position 100 the first byte is 41, giving upper part 1 and length
        // 4; two more zero bits make 164, whose low six bits are 36.
        const unsigned first = in.Get(8);
        const unsigned extra = static_cast<unsigned>(kPosition.length[first]) - 2;
        const unsigned low = ((first << extra) | in.Get(static_cast<int>(extra))) & 0x3fu;
        const int position = (kPosition.upper[first] << 6) | static_cast<int>(low);
        const int from = (r - position - 1) & kRingMask;
        const int matched = symbol - 255 + kThreshold;
        // Copying byte by byte lets a match overlap its own output: position 0 with length 5
        // repeats the last byte five times. A match that would pass size is cut off.
        for (int k = 0; k < matched && count < size; ++k)
            put(t->ring[static_cast<size_t>((from + k) & kRingMask)]);
    }
}

std::vector<uint8_t> LzhCompress(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() / 2 + 16);
    size_t at = 0;
    Encode([&](uint8_t byte) { out.push_back(byte); },
           [&](uint8_t& byte) {
               if (at >= data.size()) return false;
               byte = data[at++];
               return true;
           });
    return out;
}

std::vector<uint8_t> LzhDecompress(std::span<const uint8_t> stream, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(size);
    size_t at = 0;
    Decode(
        size, [&](uint8_t byte) { out.push_back(byte); },
        [&](uint8_t& byte) {
            if (at >= stream.size()) return false;
            byte = stream[at++];
            return true;
        });
    return out;
}

}  // namespace lks::platform
