#pragma once

// The records of the sample address table that a first start makes: a few dozen fictional
// people and firms at made-up streets on real ZIP codes, cities and states, so that sorting,
// filters, tags, merge, labels and envelopes can be tried at once. Phone numbers lie in the
// fictional range 555-0100 to 555-0199 and e-mail addresses under example.com.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "addresses/zip_data_file.h"

namespace lks::addresses {

inline constexpr std::size_t kSampleAddressCount = 40;

struct SampleAddress {
    std::string First;
    std::string Last;
    std::string Title;
    std::string Org;
    std::string Address1;
    std::string City;
    std::string State;
    std::string Zip;
    std::string Phone1;
    std::string Email;
    std::string Category;
};

// `count` real places (ZIP, city, state), spread over the ZIP tables installed in
// `locDataDir`; when they are not installed or cannot be read, the rest come from a built-in
// list of real places. Each ZIP is taken once.
std::vector<TZipDataRow> SamplePlaces(const std::filesystem::path& locDataDir, std::size_t count);

// One fictional address on each place, at most 100 (the phone range holds no more).
std::vector<SampleAddress> SampleAddresses(std::span<const TZipDataRow> places);

// Appends the sample addresses to the address table of the file, entered now; the places
// come from the ZIP tables in `locDataDir` when they are installed.
void SeedSampleTable(const std::filesystem::path& tableFile,
                     const std::filesystem::path& locDataDir);

}  // namespace lks::addresses
