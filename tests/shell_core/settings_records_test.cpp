/*
 * Tests the settings that are read and written as whole records, such as fax data, proxy, backup
 * choices and paper margins. A typical test reads from an empty or partly filled file to see which
 * defaults apply, then writes the record and checks the exact text or reads it into a new object.
 * The records differ in where a missing key gets its value: some keep what the object already
 * holds, while quick search has fixed defaults.
 */
#include "shell/core/settings_records.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/core/globals.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

class SettingsRecords : public ::testing::Test {
  protected:
    // Replaces the whole file, so Store("") before a writer call means that the text compared
    // afterwards comes from that writer alone.
    void Store(std::string_view text) { WriteText(folder_ / "Larkspur.INI", text); }
    std::string Ini() const { return ReadText(folder_ / "Larkspur.INI"); }

    ScratchFolder folder_;
    // Log messages are dropped, as these tests look only at values and file text.
    SettingsFile file_{folder_ / "Larkspur.INI", [](std::string_view) {}};
};

TEST_F(SettingsRecords, AddressBooksTakeTheBookExtensionAndAFolderSlash) {
    Store(
        "[ADDRESS BOOKS]\nData Directory=/home/a/books\nAddress Book "
        "Name=/home/a/books/Club.txt\n");
    Globals globals;
    GetIniAddressBooks(file_, globals);
    EXPECT_EQ(globals.AddBooksDir, "/home/a/books/");
    // The stored .txt ending is replaced by .bks, not kept in front of it.
    EXPECT_EQ(globals.AddressBookFileName, "/home/a/books/Club.bks");

    Globals defaults;
    defaults.AddBooksDir = "/srv/lks/AddBooks/";
    defaults.AddressBookFileName = "/srv/lks/AddBooks/Default.bks";
    Store("");
    GetIniAddressBooks(file_, defaults);
    EXPECT_EQ(defaults.AddBooksDir, "/srv/lks/AddBooks/");
    EXPECT_EQ(defaults.AddressBookFileName, "/srv/lks/AddBooks/Default.bks");

    // Writes the corrected forms, so the file now has the slash and the new extension.
    SetIniAddressBooks(file_, globals);
    EXPECT_EQ(Ini(),
              "[ADDRESS BOOKS]\nData Directory=/home/a/books/\n"
              "Address Book Name=/home/a/books/Club.bks\n");
}

TEST_F(SettingsRecords, FaxDataKeepsTheObjectsValuesForMissingKeys) {
    // x is not a number, so Dial Attempts keeps the object's 3, just as a missing key would.
    Store("[FAX DATA]\nDial Wait=90\nSender Name=Ann\nUse Editor Document=0\nDial Attempts=x\n");
    FaxDataRecord fax;
    fax.FaxComPort = 2;
    LoadFaxData(file_, fax);
    EXPECT_EQ(fax.FaxComPort, 2);
    EXPECT_EQ(fax.DialAttempts, 3);
    EXPECT_EQ(fax.DialWait, 90);
    EXPECT_EQ(fax.SenderName, "Ann");
    EXPECT_FALSE(fax.UseEditorDocument);

    Store("");
    SetIniFaxData(file_, fax);
    EXPECT_EQ(Ini(),
              "[FAX DATA]\nFax Com Port=2\nDial Attempts=3\nDial Wait=90\nSender Name=Ann\n"
              "Sender Phone=\nSender Title=\nUse Cover Page=0\nUse Editor Document=0\n");
}

// The upper bit is dropped both ways: 0x85 is 133 and gives 133 - 128 = 5, 0x81 gives 1 on
// writing, and a stored 130 gives 2 on reading.
TEST_F(SettingsRecords, PrintingModeKeepsTheLowSevenBits) {
    EXPECT_EQ(GetIniPrintingMode(file_, 0x85), 5);  // missing: the editor's mode, cut
    SetIniPrintingMode(file_, 0x81);
    EXPECT_EQ(Ini(), "[EDITOR]\nPrinting Mode=1\n");
    Store("[EDITOR]\nPrinting Mode=130\n");
    EXPECT_EQ(GetIniPrintingMode(file_, 0), 2);
}

TEST_F(SettingsRecords, ProxyDefaultsToTheCurrentFields) {
    TProxyRec proxy;
    GetIniProxy(file_, proxy);
    EXPECT_EQ(proxy.ProxyServer, "");
    EXPECT_EQ(proxy.ProxyPort, "80");
    EXPECT_FALSE(proxy.UseProxy);

    proxy = {"proxy.example.org", "3128", true};
    SetIniProxy(file_, proxy);
    TProxyRec read;
    GetIniProxy(file_, read);
    EXPECT_EQ(read.ProxyServer, "proxy.example.org");
    EXPECT_EQ(read.ProxyPort, "3128");
    EXPECT_TRUE(read.UseProxy);
}

TEST_F(SettingsRecords, QuickSearchDefaultsAndRoundTrip) {
    // The sevens show that missing keys overwrite the fields with 0, 0 and 1 instead of leaving
    // them alone.
    QuickSearchRec search{7, 7, 7};
    GetIniQuickSearch(file_, search);
    EXPECT_EQ(search.SelectedField, 0);
    EXPECT_EQ(search.IncludeOrExclude, 0);
    EXPECT_EQ(search.MatchCriteria, 1);

    SetIniQuickSearch(file_, QuickSearchRec{4, 1, 2});
    GetIniQuickSearch(file_, search);
    EXPECT_EQ(search.SelectedField, 4);
    EXPECT_EQ(search.IncludeOrExclude, 1);
    EXPECT_EQ(search.MatchCriteria, 2);
}

TEST_F(SettingsRecords, BackupFlagsAreWrittenInTheFormsOrder) {
    TBkUpConfigRec backup;
    GetIniBackup(file_, backup);
    EXPECT_EQ(backup.BackupToFolder, "A:\\");
    EXPECT_TRUE(backup.cbData);
    EXPECT_TRUE(backup.cbBooks);
    EXPECT_FALSE(backup.cbFilters);

    backup.BackupToFolder = "/mnt/usb/";
    backup.cbFilters = true;
    SetIniBackup(file_, backup);
    // Follows the order of the flags in the file, with books and filters last. The restore folder
    // was not changed and is written with its default; the doubled backslash is a single one in
    // the file.
    EXPECT_EQ(Ini(),
              "[BACK UP]\nBackup to Folder=/mnt/usb/\nRestore from Folder=A:\\\ncbData=1\n"
              "cbConfig=0\ncbTemplates=0\ncbReports=0\ncbLayouts=0\ncbPhoneBooks=0\n"
              "cbLogFiles=0\ncbListFiles=0\ncbBooks=1\ncbFilters=1\n");
    TBkUpConfigRec read;
    GetIniBackup(file_, read);
    EXPECT_EQ(read.BackupToFolder, "/mnt/usb/");
    EXPECT_TRUE(read.cbFilters);
}

TEST_F(SettingsRecords, PaperMarginsDefaultToTheRecordAndRoundTrip) {
    // Only two keys are stored, so the other fields must keep the record's own values. 257 is cut
    // to one byte and reads as 257 - 256 = 1.
    Store("[PAPER MARGINS]\nLeft Margin=1440\nMeasurement Units=257\n");
    PageSettingsRecord page;
    GetIniPaperMargins(file_, page);
    EXPECT_EQ(page.LeftMargin, 1440);
    EXPECT_EQ(page.RightMargin, 1728);
    EXPECT_EQ(page.PageWidth, 12240);
    EXPECT_EQ(page.PageHeight, 15840);
    EXPECT_EQ(page.FirstIndent, 0);
    EXPECT_EQ(page.MeasurementUnits, 1);

    // Emptied so that all ten keys are added anew, which makes their order visible.
    Store("");
    SetIniPaperMargins(file_, page);
    EXPECT_EQ(Ini(),
              "[PAPER MARGINS]\nLeft Margin=1440\nRight Margin=1728\nTop Margin=1728\n"
              "Bottom Margin=1728\nPaper Width=12240\nPaper Height=15840\nFirst Indent=0\n"
              "Left Indent=0\nRight Indent=0\nMeasurement Units=1\n");
}

TEST_F(SettingsRecords, ReportFormattingRoundTrip) {
    Globals globals;
    GetIniReportFormatting(file_, globals);
    EXPECT_EQ(globals.ReportNoteOption, 1);
    EXPECT_FALSE(globals.ReportTwoPerPage);

    globals.ReportNoteOption = 2;
    globals.ReportTaggedOnly = true;
    SetIniReportFormatting(file_, globals);
    Globals read;
    GetIniReportFormatting(file_, read);
    EXPECT_EQ(read.ReportNoteOption, 2);
    EXPECT_TRUE(read.ReportTaggedOnly);
    // Left unset before writing, so it shows that setting the tagged-only flag does not spill over
    // into this one.
    EXPECT_FALSE(read.ReportPrintBlankLines);
}

}  // namespace
}  // namespace lks::shell
