/*
 * Turns real places into made-up address records and appends them to a table. SeedSampleTable
 * drives the path: SamplePlaces gathers distinct ZIP codes, from installed ZIP tables first and
 * from the built-in list for the rest, and SampleAddresses builds one record on each by index
 * arithmetic over the fixed word lists. Nothing is random, so the same places give the same
 * records. The places are sorted by ZIP before they are numbered, and that number decides the
 * name, street, phone and category of a record.
 */
#include "addresses/sample_addresses.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <exception>
#include <set>
#include <string_view>

#include "addresses/address_table_files.h"
#include "addresses/mem_dataset.h"
#include "addresses/pick_lists.h"
#include "addresses/zip_module.h"
#include "dataset/field_datetime.h"
#include "platform/clock.h"
#include "platform/text_case.h"
#include "tabledb/table.h"
#include "tablestore/date_time.h"

namespace lks::addresses {

namespace {

namespace fs = std::filesystem;

struct Place {
    std::string_view zip, city, state;
};

// Real ZIP codes with their cities and states, for a program without the ZIP tables.
constexpr std::array<Place, 42> kBuiltInPlaces{{
    {"02108", "Boston", "MA"},       {"03101", "Manchester", "NH"},
    {"04101", "Portland", "ME"},     {"05401", "Burlington", "VT"},
    {"06103", "Hartford", "CT"},     {"10001", "New York", "NY"},
    {"12207", "Albany", "NY"},       {"19103", "Philadelphia", "PA"},
    {"20001", "Washington", "DC"},   {"21202", "Baltimore", "MD"},
    {"23219", "Richmond", "VA"},     {"27601", "Raleigh", "NC"},
    {"29201", "Columbia", "SC"},     {"30303", "Atlanta", "GA"},
    {"32801", "Orlando", "FL"},      {"33130", "Miami", "FL"},
    {"35203", "Birmingham", "AL"},   {"37203", "Nashville", "TN"},
    {"40202", "Louisville", "KY"},   {"43215", "Columbus", "OH"},
    {"46204", "Indianapolis", "IN"}, {"48226", "Detroit", "MI"},
    {"53202", "Milwaukee", "WI"},    {"55401", "Minneapolis", "MN"},
    {"60601", "Chicago", "IL"},      {"63101", "Saint Louis", "MO"},
    {"64106", "Kansas City", "MO"},  {"68102", "Omaha", "NE"},
    {"70112", "New Orleans", "LA"},  {"73102", "Oklahoma City", "OK"},
    {"75201", "Dallas", "TX"},       {"77002", "Houston", "TX"},
    {"80202", "Denver", "CO"},       {"84111", "Salt Lake City", "UT"},
    {"85004", "Phoenix", "AZ"},      {"87102", "Albuquerque", "NM"},
    {"89101", "Las Vegas", "NV"},    {"94102", "San Francisco", "CA"},
    {"97204", "Portland", "OR"},     {"98101", "Seattle", "WA"},
    {"99501", "Anchorage", "AK"},    {"96813", "Honolulu", "HI"},
}};

// As many names as kSampleAddressCount, so a seeded table repeats no first name; index 40 starts
// again at the front.
constexpr std::array<std::string_view, 40> kFirstNames{
    "Ava",   "Ben",   "Clara",  "Daniel", "Elena", "Felix", "Grace", "Henry", "Iris",  "Jack",
    "Kate",  "Leo",   "Maya",   "Noah",   "Olive", "Paul",  "Quinn", "Rosa",  "Sam",   "Tessa",
    "Umar",  "Vera",  "Walter", "Xenia",  "Yusuf", "Zoe",   "Adele", "Bruno", "Cora",  "Dmitri",
    "Edith", "Frank", "Gwen",   "Hugo",   "Ines",  "Jonah", "Lena",  "Marco", "Nadia", "Oscar"};

// The length must share no factor with the step of 17 in SampleAddresses, or some last names would
// not be reached.
constexpr std::array<std::string_view, 40> kLastNames{
    "Abernathy",  "Bellweather",  "Castellano",  "Dunmore",    "Ellsworth", "Fairbanks",
    "Greenhalgh", "Hollister",    "Ingram",      "Jessup",     "Kettering", "Lindqvist",
    "Marchetti",  "Northcott",    "Okonkwo",     "Pemberton",  "Quayle",    "Rutherford",
    "Sandoval",   "Thistlewood",  "Underhill",   "Vandermeer", "Whitcombe", "Yardley",
    "Zimmerman",  "Ashcroft",     "Brightwater", "Calloway",   "Delacroix", "Everhart",
    "Fenwick",    "Galloway",     "Hargreave",   "Islington",  "Jardine",   "Kingsley",
    "Lockhart",   "Merriweather", "Nightingale", "Oakhurst"};

constexpr std::array<std::string_view, 20> kStreets{
    "Maple Avenue",     "Oak Street",    "Cedar Lane",    "Willow Way",       "Birch Road",
    "Chestnut Street",  "Juniper Drive", "Aspen Court",   "Hawthorn Place",   "Larkspur Lane",
    "Sycamore Terrace", "Meadow Road",   "Orchard Drive", "Hillcrest Avenue", "Linden Street",
    "Brookside Lane",   "Elmwood Drive", "Poplar Court",  "Spruce Street",    "Magnolia Way"};

// One record in four takes a firm, so 40 records use each of the ten once.
constexpr std::array<std::string_view, 10> kFirms{
    "Bluebird Print Shop",  "Cornerstone Bakery", "Harbor Light Books",  "Meadowbrook Florist",
    "Summit Office Supply", "Riverbend Hardware", "Northwind Tailoring", "Silver Maple Dental",
    "Copperleaf Catering",  "Twin Oaks Nursery"};

constexpr std::array<std::string_view, 5> kTitles{"Owner", "Manager", "Office Manager", "Buyer",
                                                  "Director"};

// A place fit for a sample: a five-digit ZIP, a city, and a state of two letters that is not
// a military post office (AA, AE, AP).
bool IsSamplePlace(const TZipDataRow& row) {
    // The cast is needed because isdigit is undefined for a negative char, which a byte above 127
    // can be.
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    // A plain range test, so the locale cannot let other letters through.
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    return row.Zip.size() == 5 && std::all_of(row.Zip.begin(), row.Zip.end(), digit) &&
           !row.City.empty() && row.State.size() == 2 && upper(row.State[0]) &&
           upper(row.State[1]) && row.State != "AA" && row.State != "AE" && row.State != "AP";
}

// The fit places of one installed ZIP table; none when it is missing or cannot be read.
std::vector<TZipDataRow> TablePlaces(const fs::path& file) {
    std::vector<TZipDataRow> places;
    // With an error code, a missing or unreachable file yields false here instead of an exception.
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return places;
    // Rows gathered before an exception are dropped as well, so a table counts either whole or not
    // at all.
    try {
        TMemDataSet table;
        table.LoadFromFile(file);
        table.Open();
        for (table.First(); !table.Eof(); table.Next()) {
            TZipDataRow row{table.FieldByName("ZIP").AsString(),
                            table.FieldByName("CITY").AsString(),
                            table.FieldByName("STATE").AsString()};
            if (IsSamplePlace(row)) places.push_back(std::move(row));
        }
    } catch (const std::exception&) {
        places.clear();  // a damaged table gives no places; the built-in list stands in
    }
    return places;
}

std::string Lower(std::string_view text) {
    return platform::AsciiLowerCase(text);
}

}  // namespace

// The result can be shorter than `count`: without ZIP tables, a request for 50 gives the 42
// built-in places. A ZIP met twice, in two tables or in a table and the built-in list, keeps its
// first row.
std::vector<TZipDataRow> SamplePlaces(const fs::path& locDataDir, std::size_t count) {
    std::vector<std::vector<TZipDataRow>> tables;
    if (TZipModule::ZipDataPresent(locDataDir)) {
        for (int digit = 0; digit < 10; ++digit) {
            std::vector<TZipDataRow> places =
                TablePlaces(locDataDir / TZipModule::ZipDataFileName(digit));
            // Empty tables are left out here because the shares below are divided by the number of
            // tables, and an empty one would waste its share.
            if (!places.empty()) tables.push_back(std::move(places));
        }
    }
    std::vector<TZipDataRow> chosen;
    std::set<std::string> zips;
    // Both limits of the result are kept here: once `count` is reached further rows are ignored,
    // and insert reports false for a ZIP already taken.
    const auto take = [&](TZipDataRow row) {
        if (chosen.size() < count && zips.insert(row.Zip).second) chosen.push_back(std::move(row));
    };
    // An even share of each table, spread over its length, so that the samples lie all over
    // the country.
    for (std::size_t t = 0; t < tables.size(); ++t) {
        // The remainder goes to the first tables, one each. For 40 places from 7 tables, 40 / 7 is
        // 5 with 5 left over, so five tables give 6 and two give 5.
        const std::size_t share = count / tables.size() + (t < count % tables.size() ? 1 : 0);
        const std::vector<TZipDataRow>& places = tables[t];
        // A table shorter than its share gives each row once; the shortfall is made up from the
        // built-in list.
        const std::size_t picks = std::min(share, places.size());
        // Takes the middle row of each of `picks` equal stretches. With 100 rows and 4 picks the
        // indexes are 100/8, 300/8, 500/8 and 700/8, that is 12, 37, 62 and 87; the last one
        // always stays below the row count.
        for (std::size_t k = 0; k < picks; ++k)
            take(places[(2 * k + 1) * places.size() / (2 * picks)]);
    }
    // Runs in every case, but adds nothing once the tables have filled the list.
    for (const Place& place : kBuiltInPlaces)
        take({std::string(place.zip), std::string(place.city), std::string(place.state)});
    // Comparing as text gives numeric order because each ZIP has five digits with its leading
    // zeros. As no ZIP occurs twice, the order is fully determined.
    std::sort(chosen.begin(), chosen.end(),
              [](const TZipDataRow& a, const TZipDataRow& b) { return a.Zip < b.Zip; });
    return chosen;
}

std::vector<SampleAddress> SampleAddresses(std::span<const TZipDataRow> places) {
    const PickList categories = DefaultCategories();
    std::vector<SampleAddress> addresses;
    // The index is both the record's number and the source of its fields, so reordering `places`
    // changes who lives where.
    for (std::size_t i = 0; i < places.size() && i < 100; ++i) {
        SampleAddress a;
        a.First = kFirstNames[i % kFirstNames.size()];
        // 17 and 40 share no factor: each first name meets another last name.
        a.Last = kLastNames[(i * 17 + i / kLastNames.size()) % kLastNames.size()];
        // Records 3, 7, 11 and so on belong to a firm. Record 23 has i / 4 = 5, which gives firm 5
        // and, as there are five titles, title 0 again.
        if (i % 4 == 3) {
            a.Org = kFirms[(i / 4) % kFirms.size()];
            a.Title = kTitles[(i / 4) % kTitles.size()];
        }
        // House numbers run from 100 to 8999. 173 shares no factor with 8900, nor 7 with 20, so
        // house numbers do not repeat within 100 records and all streets are used before one
        // returns. Record 3 gives 100 + 519 = 619 and street 21 % 20 = 1.
        a.Address1 = std::to_string(100 + (i * 173) % 8900) + " " +
                     std::string(kStreets[(i * 7) % kStreets.size()]);
        a.City = places[i].City;
        a.State = places[i].State;
        a.Zip = places[i].Zip;
        // Padded to two digits: record 7 gets 555-0107 and record 42 gets 555-0142. Record 100
        // would need a third digit, hence the loop's limit.
        a.Phone1 = "555-01" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        a.Email = Lower(a.First) + "." + Lower(a.Last) + "@example.com";
        // The test also keeps the remainder from dividing by zero when there are no categories.
        if (!categories.empty()) a.Category = categories[i % categories.size()];
        addresses.push_back(std::move(a));
    }
    return addresses;
}

// Appends without looking for samples from an earlier call, so the caller decides when a table is
// to be seeded.
void SeedSampleTable(const fs::path& tableFile, const fs::path& locDataDir) {
    const std::vector<TZipDataRow> places = SamplePlaces(locDataDir, kSampleAddressCount);
    const std::vector<SampleAddress> addresses = SampleAddresses(places);
    // Read once before the loop, so all the records carry the same local entry time.
    const dataset::TDateTime entered = dataset::TimeStampToDateTime(
        dataset::MSecsToTimeStamp(tablestore::LocalTimestamp(platform::TheSystemClock().Now())));
    tabledb::TLksTable table;
    table.SetTableName(tableFile.string());
    OpenForAppending(table);
    for (const SampleAddress& a : addresses) {
        table.Append();
        // Pointers avoid copying the texts; they stay valid because `a` outlives this array.
        const std::pair<const char*, const std::string*> fields[] = {
            {"FIRST", &a.First}, {"LAST", &a.Last},         {"TITLE", &a.Title},
            {"ORG", &a.Org},     {"ADDRESS1", &a.Address1}, {"CITY", &a.City},
            {"STATE", &a.State}, {"ZIP", &a.Zip},           {"PHONE1", &a.Phone1},
            {"EMAIL", &a.Email}, {"CATEGORY", &a.Category}};
        // Empty texts are skipped and their fields left as Append made them, as with TITLE and ORG
        // in three of four records.
        for (const auto& [name, text] : fields)
            if (!text->empty()) table.FieldByName(name).SetAsString(*text);
        table.FieldByName("ENTDATE").SetAsDateTime(entered);
        table.Post();
    }
    CloseShared(table);
}

}  // namespace lks::addresses
