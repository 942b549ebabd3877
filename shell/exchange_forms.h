#pragma once

// The forms of the reports, import and export part of the program that the Database and
// Address Book commands open, each modally. That part provides them through this interface;
// until it does, the commands that need them say they are not available.

#include <QString>

namespace lks::shell {

// Where the field-selection export reads its records.
enum class ExportSource { AddressTable, AddressBook };

// Which way the address-book conversion form converts.
enum class BookConversion { WrenfieldToLarkspur, LarkspurToWrenfield };

class ExchangeForms {
  public:
    // The result of the Excel options form that writes the spreadsheet file directly, and the
    // one that goes through the spreadsheet application.
    static constexpr int kWriteXlsFile = 1;
    static constexpr int kThroughSpreadsheet = 4;

    virtual ~ExchangeForms() = default;

    // TSelFieldsForm: the export of chosen fields to a text file.
    virtual void SelectFieldsExport(ExportSource source) = 0;
    // TExcelExportOptsForm; its modal result.
    virtual int ExcelExportOptions() = 0;
    // TdBaseToBookForm: copies the current record, or every record of the table's view, into
    // the open address book.
    virtual void CopyTableToBook(bool allRecords) = 0;
    // TConvertAddBkForm: its selection button's caption, and the text appended to its caption.
    virtual void ConvertAddressBook(BookConversion direction, const QString& selectCaption,
                                    const QString& captionSuffix) = 0;
    // The contact import into the open address book; false when there is none.
    virtual bool ImportContactsToBook() { return false; }
};

}  // namespace lks::shell
