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

// The made-up rows one at a time, so that a long run need not hold them all.
class AddressStream {
  public:
    explicit AddressStream(bool withNotes = false) : withNotes_(withNotes) {}

    Address Next() {
        static const char* const first[] = {"Anna",  "Ben",  "Carla", "David", "Eva",
                                            "Fritz", "Gina", "Hugo",  "Ines",  "Jonas"};
        static const char* const last[] = {"Miller", "Smith", "Jones", "Brown", "Taylor",
                                           "Wilson", "Moore", "Clark", "Young", "King"};
        static const char* const streets[] = {"Maple Street", "Oak Avenue",  "Elm Road",
                                              "Main Street",  "High Street", "Church Lane"};
        static const char* const towns[] = {"Springfield", "Riverside", "Fairview", "Salem"};
        Address a{std::string(last[random_() % 10]) + ", " + first[random_() % 10] + " " +
                      std::to_string(random_() % 1000),
                  std::to_string(1 + random_() % 9999) + " " + streets[random_() % 6],
                  towns[random_() % 4],
                  std::to_string(10000 + random_() % 90000),
                  {}};
        if (withNotes_ && count_ % 4 == 0) a.notes = std::string(150 + random_() % 100, 'n');
        ++count_;
        return a;
    }

  private:
    std::mt19937 random_{7};
    bool withNotes_;
    int count_ = 0;
};

inline std::vector<Address> MakeAddresses(int count, bool withNotes = false) {
    AddressStream stream(withNotes);
    std::vector<Address> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(stream.Next());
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
