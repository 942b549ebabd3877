/*
 * Tests when a cache of index keys hands back the key it already holds and when it builds another.
 * Keys are told apart by address, and by size where the definition changes it. The references
 * taken early are used again after later calls, so the tests also need the cache to keep older
 * keys alive and in place.
 */
#include "tablestore/index_key_cache.h"

#include <gtest/gtest.h>

#include "bytes_support.h"

namespace lks::tablestore {
namespace {

using testing::Field;

// LAST string 10, AGE smallint.
RecordLayout People() {
    return RecordLayout::FromFields(
        {Field(FieldType::String, 10, 0, "LAST"), Field(FieldType::SmallInt, 0, 0, "AGE")});
}

// Fields count from 1: field 1 is LAST, with a key size of 12 when unique, and field 2 is AGE,
// with 3.
IndexDescriptor ByField(int field, bool unique) {
    IndexDescriptor d;
    d.name = "ByField";
    d.unique = unique;
    d.fieldCount = 1;
    d.fieldNumbers[0] = static_cast<std::uint16_t>(field);
    return d;
}

TEST(IndexKeyCacheTest, TheSameDefinitionGivesTheKeptKeyWhateverItsPages) {
    const RecordLayout layout = People();
    IndexKeyCache cache;
    IndexDescriptor d = ByField(1, true);
    const IndexKey& first = cache.KeyOf(1, d, layout, 1, TableLanguage::Ansi());
    // The root and the free list move as the index is written to, but don't affect how its keys
    // are formed.
    d.root = 4096;
    d.freeHead = 8192;
    EXPECT_EQ(&cache.KeyOf(1, d, layout, 1, TableLanguage::Ansi()), &first);
    EXPECT_EQ(first.KeySize(), 12);
}

TEST(IndexKeyCacheTest, AChangedDefinitionOrLayoutBuildsTheKeyAgainAndKeepsTheOld) {
    const RecordLayout layout = People();
    struct Case {
        const char* what;
        IndexDescriptor changed;
        std::uint64_t version;
        int keySize;
    };
    IndexDescriptor named = ByField(1, true);
    named.name = "Other";
    IndexDescriptor descending = ByField(1, true);
    descending.fieldDescending[0] = 1;
    // Three of the cases keep the size at 12, so only the new address shows that the key was
    // rebuilt. A non-unique key is 4 larger, 16 against 12. The last case changes nothing but the
    // layout version.
    const Case cases[] = {
        {"other field", ByField(2, true), 1, 3},
        {"not unique", ByField(1, false), 1, 16},
        {"other name", named, 1, 12},
        {"field descending", descending, 1, 12},
        {"layout loaded again", ByField(1, true), 2, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexKeyCache cache;
        const IndexKey& old = cache.KeyOf(1, ByField(1, true), layout, 1, TableLanguage::Ansi());
        const IndexKey& now = cache.KeyOf(1, c.changed, layout, c.version, TableLanguage::Ansi());
        EXPECT_NE(&now, &old);
        EXPECT_EQ(now.KeySize(), c.keySize);
        EXPECT_EQ(old.KeySize(), 12);  // still there for a change using it
    }
}

TEST(IndexKeyCacheTest, SlotsKeepTheirOwnKeys) {
    const RecordLayout layout = People();
    IndexKeyCache cache;
    const IndexKey& low = cache.KeyOf(0, ByField(1, true), layout, 1, TableLanguage::Ansi());
    // Asking for a far higher slot must not move or replace the key already given out for slot 0.
    const IndexKey& high = cache.KeyOf(20, ByField(2, true), layout, 1, TableLanguage::Ansi());
    EXPECT_EQ(&cache.KeyOf(0, ByField(1, true), layout, 1, TableLanguage::Ansi()), &low);
    EXPECT_EQ(low.KeySize(), 12);
    EXPECT_EQ(high.KeySize(), 3);
}

}  // namespace
}  // namespace lks::tablestore
