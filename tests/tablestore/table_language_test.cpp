/*
 * Tests how table text is treated according to a language: the list of known languages, the lookup
 * of a language by ID and sort order, and the comparison, case mapping and character order that
 * follow from it. A test gets a shared TableLanguage from the lookup, turns UTF-8 literals into
 * that language's own encoding, and hands the resulting bytes to the function under test. Language
 * 0 takes part as the special case that compares bytes without a locale. Results are pinned
 * exactly, so a comparison must return -1, 0 or 1 and not just a value of the right sign.
 */
#include "tablestore/table_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "tablestore/engine_error.h"
#include "tablestore/language_list.h"
#include "tablestore/locale_text.h"

namespace lks::tablestore {
namespace {

// An ID holds the primary language in its low ten bits and the regional variant above them: 0x0807
// is 2 * 1024 + 7, variant 2 of primary language 7, and 0x0407 is variant 1 of the same.
constexpr std::uint16_t kGerman = 0x0407;
constexpr std::uint16_t kGermanSwiss = 0x0807;
constexpr std::uint16_t kEnglishUsa = 0x0409;
constexpr std::uint16_t kFrench = 0x040C;
// The two Spanish IDs share primary language 0x0A and differ in the variant, 1 against 3, which is
// enough to change where ch sorts.
constexpr std::uint16_t kSpanishCastilian = 0x040A;
constexpr std::uint16_t kSpanishModern = 0x0C0A;
constexpr std::uint16_t kSwedish = 0x041D;
constexpr std::uint16_t kTurkish = 0x041F;
constexpr std::uint16_t kRussian = 0x0419;
constexpr std::uint16_t kGreek = 0x0408;

// Throws for a language the lookup refuses, so a test stops there instead of going through a null
// pointer. The object belongs to the lookup; callers keep a reference and free nothing.
const TableLanguage& Language(std::uint16_t id, std::uint16_t sort = 0) {
    const TableLanguage* language = TableLanguage::Find(id, sort);
    if (!language) throw std::runtime_error("language not available");
    return *language;
}

// A UTF-8 text as a table string of the language.
std::string Table(const TableLanguage& language, std::string_view utf8) {
    // value() throws when the encoding gives no result, so a test text must be one its language
    // can hold.
    return language.Strings().EncodeFromUtf8(utf8).value();
}

TEST(LanguageList, NamesIdsAndPositions) {
    const auto list = LanguageList();
    // An assertion, since the fixed positions read below must exist.
    ASSERT_EQ(list.size(), 99u);
    EXPECT_EQ(list[0].name, "ANSI Standard");
    EXPECT_EQ(list[0].id, 0);
    // The German variants lie together at 48 to 52; the sort-name test below relies on 50 being
    // one of them and 53 being the first entry after them.
    for (int position = 48; position <= 52; ++position)
        EXPECT_EQ(PrimaryLanguage(list[position].id), kPrimaryGerman) << position;
    // A lookup by ID can have one answer only if no two entries share an ID; a duplicate would
    // make the set smaller than the list.
    std::set<std::uint16_t> ids;
    for (const LanguageEntry& e : list) ids.insert(e.id);
    EXPECT_EQ(ids.size(), list.size()) << "ids are unique";

    // Names are matched without regard to case; 1033 is 0x0409.
    EXPECT_EQ(LanguageNameToId("english (usa)"), 1033);
    // An unknown name gives 0, which is also the ID of ANSI Standard. The result alone can't tell
    // the two apart; IsValidLanguageName can.
    EXPECT_EQ(LanguageNameToId("Klingon"), 0);
    // The list's own spelling is the key, so a name must be written as the list has it to be
    // found.
    EXPECT_TRUE(IsValidLanguageName("UKRANIAN"));
    EXPECT_FALSE(IsValidLanguageName("Ukrainian"));
    EXPECT_EQ(LanguageIndexOfId(kGerman), 48);
    // Not found is -1 here, because position 0 is a real entry.
    EXPECT_EQ(LanguageIndexOfId(0x0411), -1);
    EXPECT_EQ(MakeLangID(7, 2), kGermanSwiss);
    // The sort order sits above the sixteen bits of the language ID: 1 * 0x10000 + 0x0407 =
    // 0x10407.
    EXPECT_EQ(MakeLCID(kGerman, 1), 0x10407u);
}

TEST(LanguageList, SortOrderNames) {
    // GetSortNames takes a position in the list, whereas the two functions further down take a
    // language ID.
    EXPECT_EQ(GetSortNames(0), std::vector<std::string>{"Default Order"});
    EXPECT_EQ(GetSortNames(50),
              (std::vector<std::string>{"Default Order", "German Phone Book Order"}));
    EXPECT_EQ(GetSortNames(53), std::vector<std::string>{"Default Order"});
    EXPECT_TRUE(IsValidSortName(kGermanSwiss, "german phone book order"));
    EXPECT_FALSE(IsValidSortName(kFrench, "German Phone Book Order"));
    EXPECT_TRUE(IsValidSortName(kFrench, "Default Order"));
    // A sort name the language does not have gives 0, the same value as Default Order.
    EXPECT_EQ(SortNameToId(kEnglishUsa, "German Phone Book Order"), 0);
    EXPECT_EQ(SortNameToId(kGermanSwiss, "German Phone Book Order"), kSortGermanPhoneBook);
    EXPECT_EQ(SortNameToId(kGerman, "Default Order"), 0);
}

TEST(TableLanguage, EveryListedLanguageResolvesToALocale) {
    for (const LanguageEntry& entry : LanguageList()) {
        const TableLanguage* language = TableLanguage::Find(entry.id, 0);
        ASSERT_NE(language, nullptr) << entry.name;
        // The strings of a language must use the code page its list entry names, or stored bytes
        // would be read as other characters.
        EXPECT_EQ(language->Strings().Number(), entry.codePage) << entry.name;
        EXPECT_FALSE(language->LocaleName().empty()) << entry.name;
        // Language 0 has a locale name like the rest but reports no locale, which marks it as the
        // one compared by bytes.
        EXPECT_EQ(language->HasLocale(), entry.id != 0) << entry.name;
        const bool german = PrimaryLanguage(entry.id) == kPrimaryGerman;
        const TableLanguage* phoneBook = TableLanguage::Find(entry.id, kSortGermanPhoneBook);
        // The phone-book order is found for the German variants and also for language 0; for the
        // other languages the lookup gives null.
        EXPECT_EQ(phoneBook != nullptr, german || entry.id == 0) << entry.name;
        if (german) {
            // The chosen sort order shows up in the locale name as a collation keyword.
            EXPECT_NE(phoneBook->LocaleName().find("collation=phonebook"), std::string::npos);
        }
    }
}

TEST(TableLanguage, UnavailableLanguagesAreRefusedWith15878) {
    struct Refused {
        std::uint16_t language;
        std::uint16_t sort;
    };
    // Two ways to be refused: an ID that is not listed, and a listed language asked for with a
    // sort order it lacks, such as sort 2 for German.
    const Refused cases[] = {{0x0411, 0} /* not in the list */,
                             {0x7FFF, 0},
                             {kEnglishUsa, kSortGermanPhoneBook},
                             {kGerman, 2}};
    for (const Refused& c : cases) {
        EXPECT_FALSE(IsLanguageAvailable(c.language, c.sort)) << c.language;
        try {
            TableLanguage::Require(c.language, c.sort, "PEOPLE.DAT");
            // Reached only if Require returned instead of throwing.
            ADD_FAILURE() << "no error for " << c.language;
        } catch (const ELksEngineError& e) {
            EXPECT_EQ(e.Code(), err::LanguageNotAvailable);
            EXPECT_STREQ(e.what(),
                         "Table Engine Error # 15878 The language driver for table 'PEOPLE.DAT' is "
                         "not available or installed");
        }
    }
    // Addresses are compared, not contents: both lookups must hand out the same shared object for
    // one pair of language and sort order.
    EXPECT_EQ(&TableLanguage::Require(kGerman, 1, "PEOPLE.DAT"), TableLanguage::Find(kGerman, 1));
}

// One comparison and its exact result; the texts are encoded for the language before they are
// compared.
struct CompareCase {
    std::uint16_t language;
    std::uint16_t sort;
    const char* a;  // UTF-8
    const char* b;
    bool caseInsensitive;
    int expected;
};

TEST(TableLanguage, ComparisonsFollowTheLanguage) {
    // With marks ignored, Müller against Muff is decided by l after f, giving 1; read as Mueller
    // it is decided by e before f, giving -1. In language 0, a (0x61) is above B (0x42), but
    // upper-cased to A (0x41) it is below.
    const CompareCase cases[] = {
        // Standard German: umlauts are their base letters with a mark, ignored.
        {kGerman, 0, "Müller", "Muff", false, 1},
        {kGerman, 0, "Müller", "Muller", false, 0},
        // Phone-book order: ü reads as ue.
        {kGerman, 1, "Müller", "Muff", false, -1},
        {kGerman, 1, "Müller", "Mueller", false, 0},
        {kGerman, 0, "a", "B", false, -1},
        {kGerman, 0, "a", "A", false, -1},
        {kGerman, 0, "a", "A", true, 0},
        {kGerman, 0, "résumé", "resume", false, 0},
        // Punctuation counts as a character.
        {kEnglishUsa, 0, "co-op", "coop", false, -1},
        {kEnglishUsa, 0, "", "a", false, -1},
        // Traditional Spanish sorts ch as a letter after c.
        {kSpanishCastilian, 0, "chico", "cuna", false, 1},
        {kSpanishModern, 0, "chico", "cuna", false, -1},
        {kSwedish, 0, "år", "zon", false, 1},
        {kRussian, 0, "банк", "аист", false, 1},
        {kGreek, 0, "βήτα", "άλφα", false, 1},
        // Language 0: bytes, upper-cased first when case-insensitive.
        {0, 0, "a", "B", false, 1},
        {0, 0, "a", "B", true, -1},
        {0, 0, "ab", "abc", false, -1},
        {0, 0, "abc", "ab", false, 1},
        {0, 0, "é", "z", false, 1},
        {0, 0, "ABC", "abc", true, 0},
    };
    for (const CompareCase& c : cases) {
        const TableLanguage& language = Language(c.language, c.sort);
        EXPECT_EQ(CompareTextLocale(language, Table(language, c.a), Table(language, c.b),
                                    c.caseInsensitive),
                  c.expected)
            << c.language << ": " << c.a << " vs " << c.b;
        // Every case also runs with the texts swapped and must give the negated result, since an
        // order that answers alike both ways could not be used for sorting.
        EXPECT_EQ(CompareTextLocale(language, Table(language, c.b), Table(language, c.a),
                                    c.caseInsensitive),
                  -c.expected)
            << c.language << ": " << c.b << " vs " << c.a;
    }
}

TEST(TableLanguage, CountComparesLeadingCharactersAndTerminatorsEndTexts) {
    // Language 0 compares bytes and German compares by locale; the count and the terminator must
    // act the same in both.
    for (std::uint16_t id : {std::uint16_t{0}, kGerman}) {
        const TableLanguage& language = Language(id);
        EXPECT_EQ(CompareTextLocale(language, "abcX", "abcY", false, 3), 0);
        EXPECT_EQ(CompareTextLocale(language, "abcX", "abcY", false, 4), -1);
        // The length is given explicitly because a view made from the bare literal would end at
        // the zero and never hold the x and y that must be ignored.
        EXPECT_EQ(CompareTextLocale(language, std::string_view("ab\0x", 4),
                                    std::string_view("ab\0y", 4), false),
                  0);
    }
}

TEST(TableLanguage, CompareBytes) {
    const std::uint8_t a[] = {1, 2, 0x80};
    const std::uint8_t b[] = {1, 2, 0x7F};
    // Bytes count as unsigned: 0x80 is 128 and above 0x7F. Read as signed it would be -128 and the
    // result would turn round.
    EXPECT_EQ(CompareBytes(a, b, 3, false), 1);
    // The last argument reverses the order; it does not change which byte decides.
    EXPECT_EQ(CompareBytes(a, b, 3, true), -1);
    EXPECT_EQ(CompareBytes(a, b, 2, false), 0);
    EXPECT_EQ(CompareBytes(b, a, 3, false), -1);
}

TEST(TableLanguage, CompareBytesDecidesByTheFirstDifferenceAtAnyPlace) {
    // Lengths around the eight-byte steps, one byte apart at each place: a
    // later difference the other way must not count.
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            std::vector<std::uint8_t> a(length, 0x41);
            std::vector<std::uint8_t> b(length, 0x41);
            a[at] = 0x80;
            b[at] = 0x7F;
            // Makes b larger in its last byte, after a was already larger at the tested place.
            // Eight bytes loaded as a little-endian number would let that last byte weigh most and
            // give the wrong sign.
            if (at + 1 < length) b[length - 1] = 0xFF;
            SCOPED_TRACE(::testing::Message() << "length " << length << " at " << at);
            EXPECT_EQ(CompareBytes(a.data(), b.data(), length, false), 1);
            EXPECT_EQ(CompareBytes(b.data(), a.data(), length, false), -1);
            EXPECT_EQ(CompareBytes(a.data(), b.data(), length, true), -1);
            // The bytes before the tested place are equal; at place 0 this compares no bytes at
            // all, which must also give 0.
            EXPECT_EQ(CompareBytes(a.data(), b.data(), at, false), 0);
        }
    }
}

// Both expected forms are made from text itself, not one from the other.
struct CaseMapping {
    std::uint16_t language;
    const char* text;  // UTF-8
    const char* upper;
    const char* lower;
};

TEST(TableLanguage, CaseMappingFollowsTheLanguage) {
    const CaseMapping cases[] = {
        {0, "äbcÿ", "ÄBCŸ", "äbcÿ"},
        {0, "Straße", "STRAßE", "straße"},  // no one-character capital: stays
        {kGerman, "Öl", "ÖL", "öl"},
        {kEnglishUsa, "µ", "µ", "µ"},
        {kTurkish, "iI", "İI", "iı"},
        {kRussian, "Жук", "ЖУК", "жук"},
        {kGreek, "Άλφα", "ΑΛΦΑ", "άλφα"},  // Greek capitals drop the tonos
    };
    for (const CaseMapping& c : cases) {
        const TableLanguage& language = Language(c.language);
        const std::string text = Table(language, c.text);
        EXPECT_EQ(UpperCaseLocale(language, text), Table(language, c.upper)) << c.text;
        EXPECT_EQ(LowerCaseLocale(language, text), Table(language, c.lower)) << c.text;
        // The second form of UpperCaseLocale changes a buffer in place. A zero and an x are put
        // behind the text: were the mapping to run past the terminator, the x would become X.
        std::vector<std::uint8_t> buffer(text.begin(), text.end());
        buffer.push_back(0);
        buffer.push_back('x');
        UpperCaseLocale(language, buffer);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + text.size()),
                  Table(language, c.upper));
        EXPECT_EQ(buffer.back(), 'x') << "stops at the terminator";
    }
}

TEST(TableLanguage, CharacterOrderMap) {
    // Without a locale a character's position is its own byte value.
    EXPECT_TRUE(TableLanguage::Ansi().OrderMap().IsIdentity());
    const TableLanguage& german = Language(kGerman);
    const CharOrderMap& map = german.OrderMap();
    // 256 different values in 256 places mean that each character occurs exactly once, so each has
    // a position.
    std::set<std::uint8_t> all(map.Chars().begin(), map.Chars().end());
    EXPECT_EQ(all.size(), 256u);
    EXPECT_EQ(map.Lowest(), 0);
    EXPECT_LT(map.PositionOf('a'), map.PositionOf('A'));
    EXPECT_LT(map.PositionOf('A'), map.PositionOf(0xE4));  // ä after a and A
    EXPECT_LT(map.PositionOf(0xE4), map.PositionOf('b'));
    EXPECT_LT(map.PositionOf('9'), map.PositionOf('a'));
    // Tries all 65,536 pairs. Only pairs that compare as less are checked: characters that compare
    // equal still need different positions, and the comparison doesn't say which comes first.
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y)
            if (CompareCharsOrder(german, x, y) < 0) {
                ASSERT_LT(map.PositionOf(x), map.PositionOf(y)) << x << " " << y;
            }

    std::array<std::uint8_t, 256> copy{};
    EXPECT_TRUE(GetLanguageCharMap(kGerman, 0, copy));
    EXPECT_EQ(copy, map.Chars());
    // A refused language returns false but still overwrites the buffer with a default map, so the
    // German order from the call before does not linger.
    EXPECT_FALSE(GetLanguageCharMap(0x0411, 0, copy));
    EXPECT_EQ(copy, CharOrderMap().Chars());
}

TEST(TableLanguage, CharacterComparisonForPatternsIgnoresMarksButNotCase) {
    const TableLanguage& french = Language(kFrench);
    // Pattern matching treats é as e here, yet keeps e and E apart; language 0 compares the bytes
    // 0x65 and 0xE9 and finds them different.
    EXPECT_EQ(CompareCharLocale(french, 'e', 0xE9), 0);  // é
    EXPECT_NE(CompareCharLocale(french, 'e', 'E'), 0);
    EXPECT_NE(CompareCharLocale(TableLanguage::Ansi(), 'e', 0xE9), 0);
}

TEST(TableLanguage, SharedBetweenThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            // The threads start on different languages and go round: thread 1 asks for French,
            // Swedish, Russian, German and again, so lookups of the same and of different
            // languages overlap.
            const std::uint16_t ids[] = {kGerman, kFrench, kSwedish, kRussian};
            for (int i = 0; i < 200; ++i) {
                // Should the lookup fail, the exception would leave the thread function and end
                // the whole program, not just this test.
                const TableLanguage& language = Language(ids[(t + i) % 4]);
                if (CompareTextLocale(language, "abc", "abd", false) != -1) ++wrong;
            }
        });
    }
    // All threads must have ended before the count is read, as they add to it through a reference.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace lks::tablestore
