// Trees ordered by real index keys: a descending string field of a table
// with a language, whose keys compare by the locale, and keys of a table
// without one, which the pages compare as bytes, in each compression mode.

#include "tablestore/index_key_walker.h"
#include "bytes_support.h"
#include "files_support.h"
#include "index_support.h"
#include "tablestore/index_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace lks::tablestore {
namespace {

std::vector<std::uint8_t> Record(const RecordLayout& layout, const std::string& last,
                                 std::int32_t id) {
    // The id goes in as record number and record ID alike. The index key ends with the record ID,
    // and the tree is given the same number as its reference, so key and entry agree.
    std::vector<std::uint8_t> record(static_cast<std::size_t>(layout.RecordSize()), 0);
    WriteInt32(&record[kRecordNumberOffset], id);
    WriteInt32(&record[kRecordIdOffset], id);
    const FieldDescriptor& field = layout.Field(1);
    record[static_cast<std::size_t>(field.offset)] = 1;
    std::copy(last.begin(), last.end(), record.begin() + field.offset + 1);
    return record;
}

class LocaleKeys : public ::testing::TestWithParam<KeyCompression> {};

TEST_P(LocaleKeys, PagesFollowTheIndexsOwnOrder) {
    const TableLanguage& german = *TableLanguage::Find(0x0407, 0);
    const RecordLayout layout =
        RecordLayout::FromFields({testing::Field(FieldType::String, 20, 0, "LAST")});
    const IndexKey index(layout, IndexKeyDef{"ByLast", {{1, true}}, false, false, false}, german);

    testing::FakeIndexOwner owner;
    owner.SetField(1, layout.Field(1).physicalSize);
    TIndexFile file(owner, FileKind::Memory);
    file.SetFileName(testing::UniqueMemoryName("L.IDX"));
    file.CreateFile();
    IndexDescriptor d = testing::MakeDescriptor("ByLast", index.KeySize(), false, GetParam());
    // The descriptor repeats what the key definition says: the field's descending flag here has to
    // agree with {1, true} above, as file and index are set up separately.
    d.fieldDescending[0] = 1;
    file.AddSecondaryIndex(d);
    // The walker brings the index's comparison to the tree, so the tree, the later page check and
    // the sort all order keys by the same index. The 1 is the index number that GetRoot is asked
    // for at the end.
    IndexKeyWalker walker(1, index);
    IndexTree tree(file, walker);

    const char* const names[] = {"Müller", "Mueller", "muller", "Mahler", "Äpfel", "Apfel",
                                 "apfel",  "Zander",  "Öl",     "Ol",     "Ober"};
    std::vector<testing::Key> keys;
    std::int32_t id = 0;
    // Forty rounds of eleven names give 440 keys. The names repeat, but each key ends in its own
    // record ID, so no key occurs twice.
    for (int round = 0; round < 40; ++round) {
        for (const char* name : names) {
            const std::string stored = german.Strings().EncodeFromUtf8(name).value();
            const auto record = Record(layout, stored, ++id);
            testing::Key key(static_cast<std::size_t>(index.KeySize()));
            index.BuildKey(record, key);
            tree.InsertKey(key.data(), id);
            keys.push_back(key);
        }
    }
    // Distinct record IDs leave no ties, so the sorted list is the one possible order and can be
    // compared entry by entry with the tree's.
    std::sort(keys.begin(), keys.end(), [&index](const testing::Key& a, const testing::Key& b) {
        return index.CompareKeys(a.data(), b.data(), a.size()) < 0;
    });
    const auto entries = testing::CheckTree(file, walker);
    ASSERT_EQ(entries.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(entries[i].key, keys[i]) << i;
    // Descending by the locale: "Zander" first, an "Apfel" last.
    const std::string zander = german.Strings().EncodeFromUtf8("Zander").value();
    // Byte 0 is the presence byte, so the six letters are bytes 1 to 6. They stand in the key as
    // plain text although the field is descending: with a locale the comparison turns the order,
    // while the bytes stay.
    EXPECT_EQ(std::string(entries.front().key.begin() + 1, entries.front().key.begin() + 7),
              zander);
    EXPECT_NE(entries.back().key[1], 'Z');

    for (const testing::Key& key : keys) ASSERT_TRUE(tree.DeleteKey(key.data()));
    // Once the last key is deleted, the index has no root page left.
    EXPECT_EQ(file.GetRoot(1), 0);
}

class ByteKeys : public ::testing::TestWithParam<std::tuple<bool, KeyCompression>> {};

TEST_P(ByteKeys, PagesFollowTheBytesOfTheKeysEitherWay) {
    const auto [descending, compression] = GetParam();
    const RecordLayout layout =
        RecordLayout::FromFields({testing::Field(FieldType::String, 20, 0, "LAST")});
    // Here the whole index is descending and not the field, so the key bytes are not complemented,
    // and KeysByteOrder reports which way the plain bytes run.
    const IndexKey index(layout, IndexKeyDef{"ByLast", {{1, false}}, false, descending, false},
                         TableLanguage::Ansi());
    ASSERT_EQ(index.KeysByteOrder(),
              descending ? KeyByteOrder::Descending : KeyByteOrder::Ascending);

    testing::FakeIndexOwner owner;
    owner.SetField(1, layout.Field(1).physicalSize);
    TIndexFile file(owner, FileKind::Memory);
    file.SetFileName(testing::UniqueMemoryName("B.IDX"));
    file.CreateFile();
    IndexDescriptor d = testing::MakeDescriptor("ByLast", index.KeySize(), false, compression);
    d.descending = descending;
    file.AddSecondaryIndex(d);
    IndexKeyWalker walker(1, index);
    IndexTree tree(file, walker);

    // Names that differ before, at and after the eighth byte, and some
    // repeated, so that the record ID at the key's end decides.
    const char* const names[] = {"Miller", "Millerton", "Millerto", "Miller", "Mi\xfcller",
                                 "Zorn",   "Abel",      "Abelardo", "",       "Millert0n"};
    std::vector<testing::Key> keys;
    std::int32_t id = 0;
    for (int round = 0; round < 60; ++round) {
        for (const char* name : names) {
            const auto record = Record(layout, name, ++id);
            testing::Key key(static_cast<std::size_t>(index.KeySize()));
            index.BuildKey(record, key);
            tree.InsertKey(key.data(), id);
            keys.push_back(key);
        }
    }
    // Sorting by the vectors' own byte comparison keeps the expected order independent of
    // CompareKeys. The keys have equal length, so none counts as smaller for being shorter.
    std::sort(keys.begin(), keys.end(), [descending](const testing::Key& a, const testing::Key& b) {
        return descending ? b < a : a < b;
    });
    const auto entries = testing::CheckTree(file, walker);
    ASSERT_EQ(entries.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(entries[i].key, keys[i]) << i;
    // Each key is looked up before the first is deleted, so a failure to find one is not the
    // result of a deletion.
    for (const testing::Key& key : keys) ASSERT_TRUE(tree.FindKey(key.data(), nullptr));
    for (const testing::Key& key : keys) ASSERT_TRUE(tree.DeleteKey(key.data()));
    EXPECT_EQ(file.GetRoot(1), 0);
}

// Two directions times four compression modes make eight runs of the test.
INSTANTIATE_TEST_SUITE_P(
    EachMode, ByteKeys,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(KeyCompression::None, KeyCompression::DuplicateBytes,
                                         KeyCompression::TrailingBytes, KeyCompression::Full)));

INSTANTIATE_TEST_SUITE_P(EachMode, LocaleKeys,
                         ::testing::Values(KeyCompression::None, KeyCompression::DuplicateBytes,
                                           KeyCompression::TrailingBytes, KeyCompression::Full));

}  // namespace
}  // namespace lks::tablestore
