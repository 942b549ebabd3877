#pragma once

// The reports over the open address book: the phone list, the address list in two columns,
// all data of one entry and of every (or every tagged) entry. Entries are visited in the
// book's list order.

#include <cstdint>
#include <string>

#include "reports/report_text.h"
#include "reports/report_walk.h"

namespace lks::addresses {
class TBookList;
}

namespace lks::reports {

// The kind of the last address-book report; kNone at program start.
enum class BookReportKind : uint8_t {
    PhoneList = 0,
    AddressList = 1,
    CurrentRecord = 2,
    AllData = 3,
    None = 4,
};

// How the all-data report breaks pages (none of the three may be selected).
enum class BookPageBreaks : uint8_t {
    None,
    SeparatePages,  // "&Separate Record Pages"
    Continuous,     // "&Continous Printing"
    AvoidSplitting  // "&Try to Avoid Splitting Records"
};

// Entries a page of the all-data report holds: 2, 3 below 12 points, 4 below 9 points.
int RecordsPerPage(int fontPoints);

class BookReports {
  public:
    BookReports(const addresses::TBookList& book, ReportText& out, ReportProgress progress);

    // The description, PHONE, PHONE2, FAX and EMAIL per entry; with phoneNumbersOnly entries
    // without any of the four are left out. Answers the rows.
    int PhoneList(bool phoneNumbersOnly);
    // "Address List", then the entries' lines two by two (at most six). Answers the entries.
    int AddressList();
    // "Record for:  " + description, then the entry's lines 1-8 and extra fields.
    void RecordBlock(int index, bool printBlankLines);
    // Page margins of half an inch and the entry's block; nothing for an index outside.
    void CurrentRecord(int index, bool printBlankLines);
    // Every entry's block (every tagged one with taggedOnly), page breaks by `breaks` and the
    // entry's position in the book. Answers the entries reported.
    int AllData(bool taggedOnly, BookPageBreaks breaks, int fontPoints, bool printBlankLines);

  private:
    const addresses::TBookList& book_;
    ReportText& out_;
    ReportProgress progress_;
};

}  // namespace lks::reports
