#pragma once

// What the table benchmarks share: made-up address rows, the same for every
// run, and a fresh folder for each benchmark's files on the disk the build
// lives on.

#include "table_files_support.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace lks::tablestore {

struct Address {
    std::string name;
    std::string street;
    std::string city;
    std::string zip;
    std::string notes;  // with notes asked for: every fourth row
};

inline std::vector<Address> MakeAddresses(int count, bool withNotes = false) {
    static const char* const first[] = {"Anna",  "Ben",  "Carla", "David", "Eva",
                                        "Fritz", "Gina", "Hugo",  "Ines",  "Jonas"};
    static const char* const last[] = {"Miller", "Smith", "Jones", "Brown", "Taylor",
                                       "Wilson", "Moore", "Clark", "Young", "King"};
    static const char* const streets[] = {"Maple Street", "Oak Avenue",  "Elm Road",
                                          "Main Street",  "High Street", "Church Lane"};
    static const char* const towns[] = {"Springfield", "Riverside", "Fairview", "Salem"};
    std::mt19937 random(7);
    std::vector<Address> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Address a{std::string(last[random() % 10]) + ", " + first[random() % 10] + " " +
                      std::to_string(random() % 1000),
                  std::to_string(1 + random() % 9999) + " " + streets[random() % 6],
                  towns[random() % 4],
                  std::to_string(10000 + random() % 90000),
                  {}};
        if (withNotes && i % 4 == 0) a.notes = std::string(150 + random() % 100, 'n');
        out.push_back(std::move(a));
    }
    return out;
}

// The fields of the address table: ID (auto-increment), NAME, STREET, CITY, ZIP.
inline std::vector<testing::FieldSpec> AddressTableFields() {
    return {
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        {"NAME", FieldType::String, 40},
        {"STREET", FieldType::String, 40},
        {"CITY", FieldType::String, 30},
        {"ZIP", FieldType::String, 10},
    };
}

// An emptied folder of that name in the working folder, with a trailing separator.
inline std::string FreshBenchFolder(const std::string& name) {
    std::string path = std::filesystem::current_path().string() + "/" + name + "/";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace lks::tablestore
