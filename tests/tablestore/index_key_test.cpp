/*
 * Builds index keys from hand-made record buffers and checks their bytes, sizes and order against
 * values worked out by hand. A layout fixes where each field lies, a record is written into a
 * zeroed buffer of that layout, and an index definition turns the record into a key of fixed size.
 * Byte-exact cases run without a locale, while cases that depend on collation run under German,
 * some in its phone-book order. Later tests treat a leading part of a key as a search bound,
 * filling the rest low or high, or step it up and down like a number.
 */
#include "tablestore/index_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>

#include "bytes_support.h"
#include "tablestore/engine_error.h"

namespace lks::tablestore {
namespace {

using testing::Field;
using testing::Hex;
using testing::ToHex;

// LAST string 10, AGE smallint, ID auto-increment, AMOUNT BCD(2), NOTE BLOB.
RecordLayout People() {
    FieldDescriptor id = Field(FieldType::Integer, 0, 0, "ID");
    // The subtype has to be set before the layout is built, as it decides where the field lives:
    // the ID is read from the record's header, so AGE ends at byte 23 and AMOUNT starts at 24 with
    // nothing for ID between them.
    id.subtype = FieldSubtype::AutoIncrement;
    return RecordLayout::FromFields(
        {Field(FieldType::String, 10, 0, "LAST"), Field(FieldType::SmallInt, 0, 0, "AGE"), id,
         Field(FieldType::Bcd, 0, 2, "AMOUNT"), Field(FieldType::Blob, 0, 0, "NOTE")});
}
constexpr int kLast = 1, kAge = 2, kId = 3, kAmount = 4, kNote = 5;

// A record buffer of the people layout.
struct Person {
    // The defaults and the implicit conversion let a case be written as a brace list: {"Smith",
    // 42, 7} is a name, an age and record ID 7, with record number 1. An omitted name or age stays
    // NULL.
    Person(std::optional<std::string> last = std::nullopt,
           std::optional<std::int16_t> age = std::nullopt, std::int32_t recordId = 1,
           std::int32_t recordNumber = 1)
        : last(std::move(last)), age(age), recordId(recordId), recordNumber(recordNumber) {}
    std::optional<std::string> last;  // table string bytes
    std::optional<std::int16_t> age;
    std::int32_t recordId;
    std::int32_t recordNumber;
};

std::vector<std::uint8_t> Record(const RecordLayout& layout, const Person& p) {
    // The zeroed buffer does two jobs: a presence byte left at 0 makes the field NULL, and the
    // bytes after the text serve as its terminator and padding. AMOUNT and NOTE are not written
    // here, so they are NULL in these records.
    std::vector<std::uint8_t> r(static_cast<std::size_t>(layout.RecordSize()), 0);
    WriteInt32(&r[kRecordNumberOffset], p.recordNumber);
    WriteInt32(&r[kRecordIdOffset], p.recordId);
    const FieldDescriptor& last = layout.Field(kLast);
    if (p.last) {
        r[last.offset] = 1;
        std::copy(p.last->begin(), p.last->end(), r.begin() + last.offset + 1);
    }
    const FieldDescriptor& age = layout.Field(kAge);
    if (p.age) {
        r[age.offset] = 1;
        WriteInt16(&r[age.offset + 1], *p.age);
    }
    return r;
}

IndexKeyDef Def(std::vector<KeyField> fields, bool unique = true, bool descending = false,
                bool caseInsensitive = false) {
    return IndexKeyDef{"ByName", std::move(fields), unique, descending, caseInsensitive};
}

std::vector<std::uint8_t> Key(const IndexKey& index, const std::vector<std::uint8_t>& record) {
    // The filler 0xAA makes a byte that BuildKey leaves unwritten show up in the hex comparisons,
    // where a zero could pass as padding.
    std::vector<std::uint8_t> key(static_cast<std::size_t>(index.KeySize()), 0xAA);
    index.BuildKey(record, key);
    return key;
}

const TableLanguage& German(std::uint16_t sort = 0) {
    return *TableLanguage::Find(0x0407, sort);
}

std::string Bytes(std::string_view utf8) {
    return German().Strings().EncodeFromUtf8(utf8).value();
}

TEST(RecordLayout, OffsetsAndFieldReads) {
    const RecordLayout layout = People();
    // LAST takes a presence byte at 9 and 11 bytes of text with terminator, 10 to 20, which puts
    // AGE at 21. The same sum runs on to the end: NOTE starts at 33 and closes the record at 42.
    EXPECT_EQ(layout.Field(kLast).offset, 9);
    EXPECT_EQ(layout.Field(kLast).physicalSize, 11);
    EXPECT_EQ(layout.Field(kAge).offset, 21);
    EXPECT_EQ(layout.Field(kId).offset, kRecordIdOffset);
    EXPECT_EQ(layout.Field(kAmount).offset, 24);
    EXPECT_EQ(layout.Field(kNote).offset, 33);
    EXPECT_EQ(layout.RecordSize(), 42);
    EXPECT_EQ(layout.Field(kNote).number, 5);

    const auto record = Record(layout, {"Smith", std::nullopt, 77});
    const FieldValueView last = layout.ReadField(record, layout.Field(kLast));
    EXPECT_FALSE(last.isNull);
    EXPECT_EQ(std::string(last.value.begin(), last.value.begin() + 5), "Smith");
    EXPECT_TRUE(layout.ReadField(record, layout.Field(kAge)).isNull);
    const FieldValueView id = layout.ReadField(record, layout.Field(kId));
    EXPECT_FALSE(id.isNull);
    EXPECT_EQ(ReadInt32(id.value.data()), 77);

    // A stored size that disagrees with the fields is refused: they add up to 42, so 40 throws,
    // while 42 gives back the same field list.
    EXPECT_THROW(RecordLayout::FromStoredFields(layout.Fields(), 40), ELksEngineError);
    EXPECT_EQ(RecordLayout::FromStoredFields(layout.Fields(), 42).Fields(), layout.Fields());
}

TEST(IndexKey, BuildsKeysFromRecords) {
    const RecordLayout layout = People();
    const auto record = Record(layout, {"Smith", 42, 7});
    struct Case {
        const char* label;
        IndexKeyDef def;
        const char* expected;
    };
    // Each part is a presence byte followed by the value. Integers are stored high byte first with
    // the sign bit flipped, so 42 (00 2A) becomes 80 2A and byte order matches numeric order. A
    // descending field without a locale is complemented: 01 80 2A turns into FE 7F D5. A
    // descending index leaves the bytes as they are and reverses the comparison instead.
    const Case cases[] = {
        {"unique", Def({{kLast}, {kAge}}), "01 53 6D 69 74 68 00 00 00 00 00 00 01 80 2A"},
        {"not unique: record ID suffix", Def({{kAge}}, false), "01 80 2A 80 00 00 07"},
        {"case-insensitive, descending age", Def({{kLast}, {kAge, true}}, true, false, true),
         "01 53 4D 49 54 48 00 00 00 00 00 00 FE 7F D5"},
        {"descending index ignores the field's flag", Def({{kAge, true}}, true, true), "01 80 2A"},
        {"auto-increment field", Def({{kId}}), "01 80 00 00 07"},
        {"NULL BCD", Def({{kAmount}}), "00 80 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        const IndexKey index(layout, c.def, TableLanguage::Ansi());
        EXPECT_EQ(ToHex(Key(index, record)), c.expected) << c.label;
        EXPECT_EQ(index.KeySize(), static_cast<int>(Hex(c.expected).size())) << c.label;
    }
}

TEST(IndexKey, EqualFieldsInANonUniqueIndexDifferInTheRecordId) {
    const RecordLayout layout = People();
    const IndexKey index(layout, Def({{kLast}}, false), TableLanguage::Ansi());
    // The ages differ but are not part of this index. The names are equal, so 300 against 299
    // decides, in the last four bytes: 80 00 01 2C is above 80 00 01 2B.
    const auto a = Key(index, Record(layout, {"Smith", 1, 300}));
    const auto b = Key(index, Record(layout, {"Smith", 2, 299}));
    EXPECT_TRUE(std::equal(a.begin(), a.end() - 4, b.begin()));
    EXPECT_NE(a, b);
    EXPECT_EQ(index.CompareKeys(a.data(), b.data(), a.size()), 1);
    // Over the field parts alone they are equal.
    EXPECT_EQ(index.CompareKeys(a.data(), b.data(), a.size() - 4), 0);
}

TEST(IndexKey, DefinitionsAreChecked) {
    const RecordLayout layout = People();
    struct Case {
        const char* label;
        IndexKeyDef def;
        EngineErrorCode code;
        const char* message;
    };
    // A string of length n takes n + 2 key bytes, one for presence and one for the terminator: 252
    // + 252 + 20 = 524. The four-byte record ID makes that 528, which is over the limit.
    RecordLayout wide =
        RecordLayout::FromFields({Field(FieldType::String, 250), Field(FieldType::String, 250),
                                  Field(FieldType::String, 18)});
    // A null message means that only the code is compared. The 17 repeated AGE parts would take
    // just 51 bytes, so that case is refused for the number of fields and not for the key size.
    const Case cases[] = {
        {"no fields", Def({}), err::IndexLimits, nullptr},
        {"17 fields", Def(std::vector<KeyField>(17, KeyField{kAge})), err::IndexLimits, nullptr},
        {"unknown field", Def({{99}}), err::InvalidIndexField,
         "Table Engine Error # 10023 Invalid field number '99' specified in index 'ByName' for "
         "table 'T.DAT'"},
        {"BLOB field", Def({{kNote}}), err::InvalidIndexFieldType,
         "Table Engine Error # 12292 Invalid field type specified for index 'ByName' in table "
         "'T.DAT'"},
    };
    for (const Case& c : cases) {
        try {
            (void)IndexKey(layout, c.def, TableLanguage::Ansi(), "T.DAT");
            ADD_FAILURE() << c.label;
        } catch (const ELksEngineError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.label;
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message) << c.label;
            }
        }
    }
    // 524 bytes of fields fit a unique index; the record-ID suffix counts too.
    EXPECT_EQ(IndexKey(wide, Def({{1}, {2}, {3}}), TableLanguage::Ansi()).KeySize(), 524);
    try {
        (void)IndexKey(wide, Def({{1}, {2}, {3}}, false), TableLanguage::Ansi(), "T.DAT");
        ADD_FAILURE();
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), err::InvalidKeySize);
    }
}

struct CompareCase {
    const char* label;
    const TableLanguage* language;
    IndexKeyDef def;
    Person a;
    Person b;
    int expected;
};

TEST(IndexKey, ComparesByLanguageAndDirection) {
    const RecordLayout layout = People();
    const TableLanguage* ansi = &TableLanguage::Ansi();
    const TableLanguage* german = &German();
    const TableLanguage* phoneBook = &German(1);
    // In bytes "a" (61) is above "B" (42), but upper-cased to 41 it is below. In the standard
    // German order "ü" counts as "u", so "Müller" follows "Muff" because "l" is after "f"; the
    // phone book reads it as "ue", and "e" is before "f". A descending index turns the record IDs
    // round as well, so 5 comes after 7.
    const CompareCase cases[] = {
        {"bytes", ansi, Def({{kLast}}), {"a"}, {"B"}, 1},
        {"bytes, case-insensitive", ansi, Def({{kLast}}, true, false, true), {"a"}, {"B"}, -1},
        {"locale", german, Def({{kLast}}), {"a"}, {"B"}, -1},
        {"locale, marks ignored", german, Def({{kLast}}), {Bytes("Müller")}, {"Muller"}, 0},
        {"standard order", german, Def({{kLast}}), {Bytes("Müller")}, {"Muff"}, 1},
        {"phone-book order", phoneBook, Def({{kLast}}), {Bytes("Müller")}, {"Muff"}, -1},
        {"NULL first", ansi, Def({{kLast}}), {std::nullopt}, {"a"}, -1},
        {"NULL last when descending", ansi, Def({{kLast, true}}), {std::nullopt}, {"a"}, 1},
        {"NULL last in a descending index",
         ansi,
         Def({{kLast}}, true, true),
         {std::nullopt},
         {"a"},
         1},
        {"locale NULL first", german, Def({{kLast}}), {std::nullopt}, {"a"}, -1},
        {"locale NULL last when descending",
         german,
         Def({{kLast, true}}),
         {std::nullopt},
         {"a"},
         1},
        {"locale descending field", german, Def({{kLast, true}}), {"b"}, {"a"}, -1},
        {"locale descending index", german, Def({{kLast}}, true, true), {"b"}, {"a"}, -1},
        {"second field decides", german, Def({{kLast}, {kAge}}), {"a", 5}, {"a", -5}, 1},
        {"descending second field", german, Def({{kLast}, {kAge, true}}), {"a", 5}, {"a", -5}, -1},
        {"record IDs", german, Def({{kLast}}, false), {"a", 0, 5}, {"a", 0, 7}, -1},
        {"record IDs, descending index",
         german,
         Def({{kLast}}, false, true),
         {"a", 0, 5},
         {"a", 0, 7},
         1},
        {"record IDs, descending language-0 index",
         ansi,
         Def({{kLast}}, false, true),
         {"a", 0, 5},
         {"a", 0, 7},
         1},
    };
    for (const CompareCase& c : cases) {
        const IndexKey index(layout, c.def, *c.language);
        const auto a = Key(index, Record(layout, c.a));
        const auto b = Key(index, Record(layout, c.b));
        EXPECT_EQ(index.CompareKeys(a.data(), b.data(), a.size()), c.expected) << c.label;
        // Swapping the arguments must flip the sign, which a sort or a tree search relies on; a
        // case that expects 0 has to give 0 both ways.
        EXPECT_EQ(index.CompareKeys(b.data(), a.data(), a.size()), -c.expected) << c.label;
    }
}

TEST(IndexKey, PartialLengthComparesALeadingPart) {
    const RecordLayout layout = People();
    for (const TableLanguage* language : {&TableLanguage::Ansi(), &German()}) {
        // Byte 0 is the presence byte and bytes 1 to 11 are the name, so a length of 12 ends
        // exactly where the AGE part begins.
        const IndexKey index(layout, Def({{kLast}, {kAge}}), *language);
        const auto a = Key(index, Record(layout, {"Smith", 1}));
        const auto b = Key(index, Record(layout, {"Smyth", 2}));
        EXPECT_EQ(index.CompareKeys(a.data(), b.data(), 3), 0);   // presence and "Sm"
        EXPECT_EQ(index.CompareKeys(a.data(), b.data(), 4), -1);  // "i" before "y"
        const auto c = Key(index, Record(layout, {"Smith", 2}));
        EXPECT_EQ(index.CompareKeys(a.data(), c.data(), 12), 0);  // the whole first part
        EXPECT_EQ(index.CompareKeys(a.data(), c.data(), a.size()), -1);
    }
}

TEST(IndexKey, SortsRecordsInTheLanguagesOrder) {
    const RecordLayout layout = People();
    // The record ID of a name is its place in this list, counted from 1, so the expected rows read
    // as lists of places: 7 is the NULL name and 1 is "Zorn".
    const std::vector<std::optional<std::string>> names = {
        "Zorn", Bytes("äpfel"), "Apfel", "apfel",        Bytes("Bär"),
        "Bar",  std::nullopt,   "Muff",  Bytes("Müller")};
    struct Case {
        const char* label;
        const TableLanguage* language;
        IndexKeyDef def;
        std::vector<int> expectedIds;
    };
    // In the standard order "äpfel" (2) and "apfel" (4) tie and the record ID puts 2 first, with
    // "Apfel" (3) after both. In the phone book "Müller" (9) passes "Muff" (8). By bytes, "äpfel"
    // (2) goes behind "Zorn", since its first byte is above the ASCII letters.
    const Case cases[] = {
        {"standard German", &German(), Def({{kLast}}, false), {7, 2, 4, 3, 5, 6, 8, 9, 1}},
        {"phone book", &German(1), Def({{kLast}}, false), {7, 2, 4, 3, 5, 6, 9, 8, 1}},
        {"phone book, descending",
         &German(1),
         Def({{kLast}}, false, true),
         {1, 8, 9, 6, 5, 3, 4, 2, 7}},
        {"bytes, case-insensitive",
         &TableLanguage::Ansi(),
         Def({{kLast}}, false, false, true),
         {7, 3, 4, 6, 5, 8, 9, 1, 2}},
    };
    for (const Case& c : cases) {
        const IndexKey index(layout, c.def, *c.language);
        std::vector<std::vector<std::uint8_t>> keys;
        for (std::size_t i = 0; i < names.size(); ++i)
            keys.push_back(
                Key(index, Record(layout, {names[i], 0, static_cast<std::int32_t>(i + 1)})));
        std::vector<int> ids(names.size());
        std::iota(ids.begin(), ids.end(), 1);
        // Record IDs are distinct and part of these keys, so no two keys compare equal and the
        // unstable std::sort has just one possible result.
        std::sort(ids.begin(), ids.end(), [&](int x, int y) {
            return index.CompareKeys(keys[x - 1].data(), keys[y - 1].data(), keys[0].size()) < 0;
        });
        EXPECT_EQ(ids, c.expectedIds) << c.label;
    }
}

TEST(IndexKey, FillingALeadingPartGivesTheFirstAndLastKeysWithIt) {
    const RecordLayout layout = People();
    for (const TableLanguage* language : {&TableLanguage::Ansi(), &German()}) {
        const IndexKey index(layout, Def({{kLast}, {kAge}}, false), *language);
        const auto smith = Key(index, Record(layout, {"Smith", 30, 5}));
        auto low = smith;
        auto high = smith;
        // Twelve bytes cover the whole name part, so the fills replace the seven that remain:
        // three of AGE and four of record ID. low and high then enclose the keys whose name is
        // "Smith", whatever their age or ID.
        index.FillKeyLow(low, 12);
        index.FillKeyHigh(high, 12);
        const std::uint8_t lowChar = language->HasLocale() ? language->OrderMap().Lowest() : 0;
        EXPECT_EQ(ToHex(low.data() + 12, low.size() - 12), ToHex(std::vector<std::uint8_t>(7, 0)));
        EXPECT_EQ(ToHex(high.data() + 12, high.size() - 12),
                  ToHex(std::vector<std::uint8_t>(7, 255)));
        EXPECT_TRUE(std::equal(low.begin(), low.begin() + 12, smith.begin()));
        for (const Person& p : std::vector<Person>{
                 {"Smith", -32768, 1}, {"Smith", 32767, 99999}, {"Smith", std::nullopt, 0}}) {
            const auto key = Key(index, Record(layout, p));
            EXPECT_LE(index.CompareKeys(low.data(), key.data(), key.size()), 0);
            EXPECT_GE(index.CompareKeys(high.data(), key.data(), key.size()), 0);
        }
        for (const Person& p :
             std::vector<Person>{{"Smit", 30, 5}, {"Smithy", 30, 5}, {"Smyth", 30, 5}}) {
            const auto key = Key(index, Record(layout, p));
            const bool below = index.CompareKeys(key.data(), low.data(), key.size()) < 0;
            const bool above = index.CompareKeys(key.data(), high.data(), key.size()) > 0;
            EXPECT_TRUE(below || above) << *p.last;
        }
        // From inside a string part: the rest of the text takes the map's end characters.
        auto prefixHigh = smith;
        // Three bytes are the presence byte and "Sm". The fill has to switch at byte 12, from the
        // end character of the text to plain 255, since only the string part is ordered by the
        // map.
        index.FillKeyHigh(prefixHigh, 3);
        const std::uint8_t highChar = language->HasLocale() ? language->OrderMap().Highest() : 255;
        EXPECT_EQ(prefixHigh[3], highChar);
        EXPECT_EQ(prefixHigh[11], highChar);
        EXPECT_EQ(prefixHigh[12], 255);  // the smallint part
        auto prefixLow = smith;
        index.FillKeyLow(prefixLow, 3);
        EXPECT_EQ(prefixLow[3], lowChar);
        for (const char* name : {"Sm", "Smith", "Smzzz"}) {
            const auto key = Key(index, Record(layout, {name, 1, 1}));
            EXPECT_LE(index.CompareKeys(prefixLow.data(), key.data(), key.size()), 0) << name;
            EXPECT_GE(index.CompareKeys(prefixHigh.data(), key.data(), key.size()), 0) << name;
        }
    }
}

// d is the number of leading bytes taken as one number; in these cases the bytes behind it are
// expected to stay as they are.
struct StepCase {
    const char* label;
    const char* key;
    std::size_t d;
    const char* next;
};

TEST(IndexKey, IncrementAndDecrementWithoutALanguage) {
    const RecordLayout layout = RecordLayout::FromFields({Field(FieldType::Bytes, 3)});
    const IndexKey index(layout, Def({{1}}), TableLanguage::Ansi());
    const StepCase cases[] = {
        {"last byte", "01 41 42 43", 4, "01 41 42 44"},
        {"carry", "01 41 FF FF", 4, "01 42 00 00"},
        {"carry into byte 0", "01 FF FF FF", 4, "02 00 00 00"},
        {"over the first d bytes only", "01 41 FF 17", 3, "01 42 00 17"},
        {"past the highest key", "FF FF FF 17", 3, "FF FF FF 17"},
    };
    for (const StepCase& c : cases) {
        auto key = Hex(c.key);
        index.IncrementKey(key, c.d);
        EXPECT_EQ(ToHex(key), ToHex(Hex(c.next))) << c.label;
        // At the top the step changes nothing, so stepping back from there would give FF FF FE and
        // not the starting key.
        if (std::string_view(c.label) != "past the highest key") {
            index.DecrementKey(key, c.d);
            EXPECT_EQ(ToHex(key), ToHex(Hex(c.key))) << c.label << " back";
        }
    }
    auto lowest = Hex("00 00 00 17");
    index.DecrementKey(lowest, 3);
    EXPECT_EQ(ToHex(lowest), "00 00 00 17");
}

TEST(IndexKey, IncrementAndDecrementFollowTheCharacterOrderMap) {
    const RecordLayout layout = People();
    const TableLanguage& german = German();
    const CharOrderMap& map = german.OrderMap();
    const IndexKey index(layout, Def({{kLast}, {kAge}}), german);
    // These give the neighbour of a character in the map's order, not by byte value. Neither
    // checks the ends, so next is not for the highest character nor previous for the lowest.
    const auto next = [&](std::uint8_t c) { return map.At(map.PositionOf(c) + 1); };
    const auto previous = [&](std::uint8_t c) { return map.At(map.PositionOf(c) - 1); };

    auto key = Key(index, Record(layout, {"ab", 7}));
    index.IncrementKey(key, 3);
    EXPECT_EQ(key[2], next('b'));
    EXPECT_EQ(key[1], 'a');
    EXPECT_EQ(index.CompareKeys(key.data(), Key(index, Record(layout, {"ab", 7})).data(), 3), 1);

    // The highest character carries into the one before it.
    key = Key(index, Record(layout, {"ab", 7}));
    key[2] = map.Highest();
    index.IncrementKey(key, 3);
    EXPECT_EQ(key[1], next('a'));
    EXPECT_EQ(key[2], map.Lowest());
    index.DecrementKey(key, 3);
    EXPECT_EQ(key[1], 'a');
    EXPECT_EQ(key[2], map.Highest());

    // The lowest character borrows from the one before it.
    key = Key(index, Record(layout, {"b", 7}));
    index.DecrementKey(key, 3);  // the terminator is the map's lowest character
    EXPECT_EQ(key[1], previous('b'));
    EXPECT_EQ(key[2], map.Highest());

    // Bytes of other parts are base-256 digits.
    key = Key(index, Record(layout, {"ab", 7}));
    // Byte 14 is the low byte of the smallint 80 07. With FF in it, the step over 15 bytes clears
    // it and carries into byte 13: 80 FF becomes 81 00.
    key[14] = 0xFF;
    index.IncrementKey(key, 15);
    EXPECT_EQ(ToHex(key.data() + 12, 3), "01 81 00");

    // Past the highest key: the carried digits stay, the rest is filled high.
    std::vector<std::uint8_t> top(static_cast<std::size_t>(index.KeySize()), 0x11);
    std::fill(top.begin(), top.begin() + 3, map.Highest());
    // Unlike the keys without a locale, which stay put at the top, the stepped digits wrap to the
    // lowest character here. Behind them the text bytes get the highest character and the smallint
    // bytes get 0xFF.
    index.IncrementKey(top, 3);
    EXPECT_EQ(top[0], map.Lowest());
    EXPECT_EQ(top[2], map.Lowest());
    EXPECT_EQ(top[3], map.Highest());
    EXPECT_EQ(top[13], 0xFF);
}

TEST(IndexKey, FieldTypeAtAByte) {
    const RecordLayout layout = People();
    const IndexKey index(layout, Def({{kLast}, {kAge}}, false), TableLanguage::Ansi());
    EXPECT_EQ(index.FieldTypeAt(0), FieldType::String);
    EXPECT_EQ(index.FieldTypeAt(11), FieldType::String);
    EXPECT_EQ(index.FieldTypeAt(12), FieldType::SmallInt);
    EXPECT_EQ(index.FieldTypeAt(14), FieldType::SmallInt);
    EXPECT_EQ(index.FieldTypeAt(15), FieldType::None);  // the record-ID suffix
    EXPECT_EQ(index.Parts().size(), 2u);
    EXPECT_EQ(index.Parts()[1].offset, 12);
}

TEST(IndexKey, NaturalOrderAndDeletedRecordsKeys) {
    const RecordLayout layout = People();
    // Record ID 300 and record number 12 differ so that the keys show which was used: the natural
    // order takes the number (0C), the deleted-records index takes the flag byte and then the ID
    // (01 2C).
    auto record = Record(layout, {"x", 1, 300, 12});
    const IndexKey natural = IndexKey::NaturalOrder();
    EXPECT_EQ(natural.KeySize(), 4);
    EXPECT_EQ(ToHex(Key(natural, record)), "80 00 00 0C");
    const IndexKey deleted = IndexKey::DeletedRecords();
    EXPECT_EQ(deleted.KeySize(), 5);
    record[kDeletedFlagOffset] = 1;
    EXPECT_EQ(ToHex(Key(deleted, record)), "01 80 00 01 2C");
    // The flag byte comes first and outranks the ID bytes, so a is below b despite its FF. Filling
    // from byte 1 gives the upper bound of the records whose flag is 0.
    const auto a = Hex("00 FF 00 00 00");
    const auto b = Hex("01 00 00 00 00");
    EXPECT_EQ(deleted.CompareKeys(a.data(), b.data(), 5), -1);
    auto high = a;
    deleted.FillKeyHigh(high, 1);
    EXPECT_EQ(ToHex(high), "00 FF FF FF FF");
}

}  // namespace
}  // namespace lks::tablestore
