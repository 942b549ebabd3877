/*
 * Converts leaf entries between whole keys and their stored bytes, without state of its own.
 * Writing goes from ChooseLeadTrail through StoredLeafEntrySize to StoreLeafEntry; reading goes
 * from ReadLeadTrail through ValidLeadTrail to LoadLeafEntry. Both directions must split a key in
 * the same way, which is why they share SplitsSuffix. Because a lead refers to the key before it,
 * entries are restored in page order, each from the whole key of its predecessor.
 */
#include "tablestore/index_page_format.h"

#include "tablestore/engine_text.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {
namespace {

int CommonPrefix(const std::uint8_t* a, const std::uint8_t* b, int length) {
    int n = 0;
    while (n < length && a[n] == b[n]) ++n;
    return n;
}

// Zero bytes at the end of key[from, to).
int TrailingZeros(const std::uint8_t* key, int from, int to) {
    int n = 0;
    while (to - n > from && key[to - n - 1] == 0) ++n;
    return n;
}

// Whether a fully compressed entry keeps the suffix apart from its key bytes.
bool SplitsSuffix(const IndexPageSettings& s, int lead) {
    return !s.unique && s.keySize - lead >= kRecordIdKeySize + 1;
}

}  // namespace

bool IndexPageSettings::Valid() const {
    if (keySize < 1 || keySize > kMaxKeySize) return false;
    // A non-unique key ends in the record ID, so it needs at least one byte of its own before
    // that.
    if (!unique && keySize < kRecordIdKeySize + 1) return false;
    return static_cast<std::uint8_t>(compression) <= 3;
}

LeadTrail ChooseLeadTrail(const IndexPageSettings& s, const std::uint8_t* key,
                          const std::uint8_t* previous) {
    const int k = s.keySize;
    LeadTrail lt;
    switch (s.compression) {
        case KeyCompression::None:
            break;
        case KeyCompression::DuplicateBytes:
            lt.lead = previous == nullptr ? 0 : CommonPrefix(key, previous, k);
            break;
        case KeyCompression::TrailingBytes:
            // The 16-bit field holds any trail of a valid key, so there is no cap at 255 as in
            // Full mode.
            lt.trail = TrailingZeros(key, 0, s.unique ? k : k - kRecordIdKeySize);
            break;
        case KeyCompression::Full:
            lt.lead = previous == nullptr ? 0 : std::min(CommonPrefix(key, previous, k), 255);
            // Counting starts after the lead, so a zero byte already shared with the previous key
            // is not dropped twice. For a unique 8-byte key 41 42 00 00 00 00 00 00 after 41 42 00
            // 00 05 00 00 00, the lead is 4 and the trail 4, not 6.
            if (s.unique)
                lt.trail = std::min(TrailingZeros(key, lt.lead, k), 255);
            else if (SplitsSuffix(s, lt.lead))
                lt.trail = std::min(TrailingZeros(key, lt.lead, k - kRecordIdKeySize), 255);
            break;
    }
    return lt;
}

int StoredLeafEntrySize(const IndexPageSettings& s, LeadTrail lt) {
    const int k = s.keySize;
    switch (s.compression) {
        case KeyCompression::None:
            return k + 4;
        case KeyCompression::DuplicateBytes:
            return k - lt.lead + 6;
        case KeyCompression::TrailingBytes:
            return k - lt.trail + 6;
        case KeyCompression::Full:
            // The 6 is two bytes of lead and trail plus the 4-byte record number. A non-unique
            // 10-byte key with lead 3 and trail 2 takes 11 bytes: 2 for the fields, 1 key byte, 4
            // for the record ID and 4 for the record number.
            return k - lt.lead - lt.trail + 6;
    }
    return k + 4;
}

bool ValidLeadTrail(const IndexPageSettings& s, LeadTrail lt, bool first) {
    const int k = s.keySize;
    if (lt.lead < 0 || lt.trail < 0) return false;
    switch (s.compression) {
        case KeyCompression::None:
            return true;
        case KeyCompression::DuplicateBytes:
            // A stored lead can be as high as 65535, so it is held to the key size before it is
            // used as a copy length. The first entry has no previous key to take a lead from.
            return lt.lead <= k && (!first || lt.lead == 0);
        case KeyCompression::TrailingBytes:
            return lt.trail <= (s.unique ? k : k - kRecordIdKeySize);
        case KeyCompression::Full: {
            if (lt.lead > 255 || lt.trail > 255 || lt.lead > k) return false;
            if (first && lt.lead != 0) return false;
            // With the record ID stored apart, lead and trail must fit in the bytes before it: for
            // a non-unique 10-byte key with lead 3 the room is 6, so the trail is at most 3.
            const int room = SplitsSuffix(s, lt.lead) ? k - kRecordIdKeySize : k;
            return lt.lead + lt.trail <= room;
        }
    }
    return false;
}

LeadTrail ReadLeadTrail(const IndexPageSettings& s, const std::uint8_t* in) {
    switch (s.compression) {
        case KeyCompression::None:
            return {};
        case KeyCompression::DuplicateBytes:
            return {ReadUInt16(in), 0};
        case KeyCompression::TrailingBytes:
            return {0, ReadUInt16(in)};
        case KeyCompression::Full:
            return {in[0], in[1]};
    }
    return {};
}

void StoreLeafEntry(const IndexPageSettings& s, const std::uint8_t* key, std::int32_t record,
                    LeadTrail lt, std::uint8_t* out) {
    const int k = s.keySize;
    std::uint8_t* p = out;
    // Copies key[from, to) and moves p past it; an empty range, as when the lead is the whole key,
    // writes nothing and leaves p in place.
    auto copy = [&p, key](int from, int to) {
        if (to > from) std::memcpy(p, key + from, static_cast<std::size_t>(to - from));
        p += std::max(0, to - from);
    };
    switch (s.compression) {
        case KeyCompression::None:
            copy(0, k);
            break;
        case KeyCompression::DuplicateBytes:
            WriteUInt16(p, static_cast<std::uint16_t>(lt.lead));
            p += 2;
            copy(lt.lead, k);
            break;
        case KeyCompression::TrailingBytes:
            WriteUInt16(p, static_cast<std::uint16_t>(lt.trail));
            p += 2;
            if (s.unique) {
                copy(0, k - lt.trail);
            } else {
                copy(0, k - kRecordIdKeySize - lt.trail);
                copy(k - kRecordIdKeySize, k);
            }
            break;
        case KeyCompression::Full:
            // One byte each is enough only because ChooseLeadTrail caps both at 255; a larger
            // value would be cut off here and the entry restored wrongly.
            p[0] = static_cast<std::uint8_t>(lt.lead);
            p[1] = static_cast<std::uint8_t>(lt.trail);
            p += 2;
            if (SplitsSuffix(s, lt.lead)) {
                copy(lt.lead, k - kRecordIdKeySize - lt.trail);
                copy(k - kRecordIdKeySize, k);
            } else {
                copy(lt.lead, k - lt.trail);
            }
            break;
    }
    WriteInt32(p, record);
}

std::int32_t LoadLeafEntry(const IndexPageSettings& s, const std::uint8_t* in, LeadTrail lt,
                           const std::uint8_t* previous, std::uint8_t* key) {
    const int k = s.keySize;
    // The dropped trail is never written below, so its zeros come from this fill. It also means
    // previous must not be the same buffer as key, or the lead would be wiped before it is copied.
    std::memset(key, 0, static_cast<std::size_t>(k));
    const std::uint8_t* p = in;
    auto take = [&p, key](int from, int to) {
        if (to > from) std::memcpy(key + from, p, static_cast<std::size_t>(to - from));
        p += std::max(0, to - from);
    };
    if (lt.lead > 0 && previous != nullptr)
        std::memcpy(key, previous, static_cast<std::size_t>(lt.lead));
    switch (s.compression) {
        case KeyCompression::None:
            take(0, k);
            break;
        case KeyCompression::DuplicateBytes:
            p += 2;
            take(lt.lead, k);
            break;
        case KeyCompression::TrailingBytes:
            p += 2;
            if (s.unique) {
                take(0, k - lt.trail);
            } else {
                take(0, k - kRecordIdKeySize - lt.trail);
                take(k - kRecordIdKeySize, k);
            }
            break;
        case KeyCompression::Full:
            // Skips the two field bytes, which the caller has already passed in as lt.
            p += 2;
            if (SplitsSuffix(s, lt.lead)) {
                take(lt.lead, k - kRecordIdKeySize - lt.trail);
                take(k - kRecordIdKeySize, k);
            } else {
                take(lt.lead, k - lt.trail);
            }
            break;
    }
    // The takes above must consume exactly the bytes that StoreLeafEntry wrote, since p now has to
    // stand on the record number.
    return ReadInt32(p);
}

}  // namespace lks::tablestore
