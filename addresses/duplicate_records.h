#pragma once

// Finding records of the address table that likely describe one person or
// organisation: records whose compare fields hold equal values, in the order
// of the index of the compare kind. The duplicate list (Temp.dat in the data
// folder, an address table of its own shown through the spare table) holds a
// copy of every record of each group of two or more, in index order, the
// first of a group untagged and the others tagged. Each copy is linked to its
// record of the address table by the engine's record number, kept beside the
// list: the records' own ID values are never touched.

#include "addresses/table_operations.h"
#include "dataset/dataset.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace lks::addresses {

inline constexpr std::string_view kDuplicateListFileName = "Temp.dat";

enum class DuplicateKind {
    LastZip = 0,        // LAST, ZIP: index LASTZIP (letter case counts)
    FirstLastZip = 1,   // FIRST, LAST, ZIP, without regard to case (no stored index)
    LastOrgZip = 2,     // LAST, ORG, ZIP: index LASTORGZIP
    LastCityState = 3,  // LAST, CITY, STATE: index LASTNOZIP
    Organization = 4,   // ORG: index ORG
    Address1 = 5,       // ADDRESS1: index ADDRESS1
};

class DuplicateRecords {
  public:
    explicit DuplicateRecords(AddressTableContext context) : context_(std::move(context)) {}

    // Builds the duplicate list for the kind and leaves it open as the spare
    // table on its first copy; returns the number of tagged copies (records
    // beyond the first of their group).
    int FindDuplicates(DuplicateKind kind);
    // Deletes from the address table every record of each group but the first;
    // returns the number deleted.
    int DeleteDuplicates(DuplicateKind kind);
    // Closes the list, removes all its copies and opens it again.
    void EmptySpareTable();

    // The list (the spare table).
    dataset::TDataSet& List();
    // Puts the list in the order of the index of that name; another name leaves it as it is.
    void SelectListIndex(std::string_view name);

    // The list's current copy and the address record it stands for.
    bool CurrentCopyLinked();
    // Deletes the address record of the current copy; false when it is gone.
    bool DeleteRecordOfCopy();
    // Tags the address record of the current copy; false when it is gone.
    bool TagRecordOfCopy();
    // Deletes the current copy; false when there is none.
    bool DeleteCopy();
    // Walks the list: deletes the address record of every tagged copy and then
    // the copy; a copy whose record is gone is left. Returns the records deleted.
    int DeleteTaggedCopies();
    // Tags the address record of every tagged copy; returns how many were tagged.
    int TransferTags();
    // The copies' own tags.
    void ToggleCopyTag();
    void SetAllCopyTags(bool tagged);
    void InvertCopyTags();

  private:
    struct Member {
        dataset::TBookmark bookmark;  // in the order of the search
    };
    using Group = std::vector<Member>;
    // The groups of two or more records of the kind, in index order.
    std::vector<Group> FindGroups(DuplicateKind kind);
    std::uint32_t CurrentRecordNumber(tabledb::TLksTable& table);
    // Puts the address table (in natural order) on the record of the current copy,
    // when it is still the record that was copied.
    bool GoToRecordOfCopy();
    void SetCopyTag(bool tagged);

    AddressTableContext context_;
    // List copy's record number -> address record's record number.
    std::unordered_map<std::uint32_t, std::uint32_t> links_;
};

}  // namespace lks::addresses
