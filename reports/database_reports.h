#pragma once

// The reports over the open address table: the phone list, the address list in two columns,
// the chosen fields of one record and of every (or every tagged) record. Each builds into a
// ReportText and walks the table in its current order and filter.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_text.h"
#include "reports/report_walk.h"

namespace lks::addresses {
class TDBIDM;
}

namespace lks::reports {

// The kind of the last report built; kNone at program start.
enum class DatabaseReportKind : uint8_t {
    PhoneList = 0,
    AddressList = 1,
    CurrentRecord = 2,
    AllRecords = 3,
    UserReport = 4,
    None = 5,
};

// How the record reports print the note field.
enum class NoteOption : uint8_t {
    DontPrint = 0,
    FirstParagraph = 1,
    First420Characters = 2,
    EntireNote = 3,
};

// The options of the record reports (settings section "REPORT FORMATTING").
struct RecordReportOptions {
    NoteOption Note = NoteOption::FirstParagraph;
    bool PrintBlankLines = false;
    bool TwoPerPage = false;
    bool TaggedOnly = false;
};

// The note as an option prints it.
std::string NoteText(std::string_view note, NoteOption option);
// FIRST, then " " + INIT + " " (or " " without INIT), then LAST.
std::string BuildWholeName(std::string_view first, std::string_view init, std::string_view last);

class DatabaseReports {
  public:
    DatabaseReports(addresses::TDBIDM& module, ReportText& out, ReportProgress progress);

    // LAST, the initial of FIRST, ORG, PHONE1, PHONE2, FAX per record; with phoneNumbersOnly
    // records without PHONE1, PHONE2 and FAX are left out. Answers the rows.
    int PhoneList(bool phoneNumbersOnly);
    // "Address List", then the records' address lines two by two, side by side (at most six
    // lines). Answers the records listed.
    int AddressList();
    // The current record's title and its fields whose display names are among `chosen`.
    void RecordSection(const RecordReportOptions& options, std::span<const std::string> chosen);
    // A record section per record (per tagged record with TaggedOnly), two to a page with
    // TwoPerPage. Answers the records reported.
    int AllRecords(const RecordReportOptions& options, std::span<const std::string> chosen);
    // Page margins of half an inch and one record section.
    void CurrentRecord(const RecordReportOptions& options, std::span<const std::string> chosen);

  private:
    addresses::TDBIDM& module_;
    ReportText& out_;
    ReportProgress progress_;
};

}  // namespace lks::reports
