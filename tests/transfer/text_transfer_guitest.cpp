// The text import and export as the program ships them: the Database tab's menu commands, the
// layout, mapping and export windows, on a real address table. Only the message boxes and
// file dialogs are answered by a script.
// The address data's and the engine's headers come before Qt's, whose keywords they would meet
// otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "tabledb/session.h"
#include "tabledb/table.h"
#include "tablestore/data_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "shell/address_table_data_module.h"
#include "shell/choice_form.h"
#include "shell/core/globals.h"
#include "shell/core/modal_result.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"
#include "transfer/forms/book_forms.h"
#include "transfer/forms/contact_forms.h"
#include "transfer/forms/export_wizard_form.h"
#include "transfer/forms/import_wizard_form.h"
#include "transfer/forms/spreadsheet_forms.h"
#include "transfer/forms/text_export_form.h"
#include "transfer/forms/text_import_forms.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

using testing::OnModal;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TextTransferTest : public testing::ProgramTest {
  protected:
    TextTransferTest() {
        addresses::WithEngineSession([&](tablestore::TDataSession& session) {
            addresses::CreateAddressTable(session, People());
        });
        tabledb::TLksTable table;
        table.SetTableName(People().string());
        table.Open();
        table.Append();
        table.FieldByName("LAST").SetAsString("Smith");
        table.Post();
        table.Close();
        std::ofstream(Ini()) << "[ADDRESS FILE]\nAddress File Name=" << People().string() << "\n";
    }

    fs::path People() const { return Data() / "Data" / "People.dat"; }

    TMainForm& Start() {
        TMainForm& form = ProgramTest::Start();
        form.SelectTab(MainTab::Database);
        return form;
    }
    tabledb::TLksTable& Table() { return program->AddressTable().Module().tblAddress(); }
};

TEST_F(TextTransferTest, ImportFromTextFileMergesMappedRecordsAndExportWritesThemBack) {
    const fs::path source = scratch.path() / "people.csv";
    std::ofstream(source, std::ios::binary)
        << "Last,First,Note\r\nJones,Ann,\"two\r\nlines\"\r\n\r\n\"O\"\"Hara\",Bob,\r\n";
    TMainForm& form = Start();

    bool sawWizard = false;
    bool sawMapping = false;
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TGetImportFieldsForm>([&](transfer::TGetImportFieldsForm& wizard) {
            sawWizard = true;
            EXPECT_EQ(wizard.windowTitle(), "Read Import Fields");
            wizard.SetSourceFile(QString::fromStdString(source.string()));
            EXPECT_TRUE(wizard.FileOk());
            EXPECT_EQ(wizard.Layout().format, transfer::RecordFormat::Delimited);
            OnModal<transfer::TImportMemForm>([&](transfer::TImportMemForm& mapping) {
                sawMapping = true;
                mapping.MapTarget("LAST", 0);
                mapping.MapTarget("FIRST", 1);
                mapping.MapTarget("NOTE", 2);
                mapping.SetSkipHeader(true);
                mapping.SetSkipBlankLines(true);
                EXPECT_TRUE(mapping.RunImport());
                mapping.accept();
            });
            wizard.Next();
            EXPECT_EQ(wizard.Page(), transfer::TGetImportFieldsForm::IdxVarPage);
            wizard.Next();
        });
        question.done(mrNo);  // "Merge with Current File?"
    });
    dialogs.Answer("OK");  // the closing count
    form.RunCommand("ImportFromTextFile1Click");
    ASSERT_TRUE(sawWizard);
    ASSERT_TRUE(sawMapping);
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text, "2 records imported\r\n2 lines were skipped");
    const fs::path config = form.Environment().globals.ConfigDir;
    EXPECT_TRUE(fs::exists(config / "LastImp.tim")) << config;

    std::vector<std::string> lasts;
    std::string note;
    tabledb::TLksTable& table = Table();
    for (table.First(); !table.Eof(); table.Next()) {
        lasts.push_back(table.FieldByName("LAST").AsString());
        if (lasts.back() == "Jones") note = table.FieldByName("NOTE").AsString();
    }
    std::sort(lasts.begin(), lasts.end());
    EXPECT_EQ(lasts, (std::vector<std::string>{"Jones", "O\"Hara", "Smith"}));
    EXPECT_EQ(note, "two\r\nlines");

    // Export of LAST and NOTE: the note stays, the file is written, not viewed.
    const fs::path exported = scratch.path() / "out.csv";
    OnModal<transfer::TSelFieldsForm>([&](transfer::TSelFieldsForm& window) {
        EXPECT_EQ(window.windowTitle(), "Export Address Data");
        window.MoveAllBack();
        window.MoveToExport({"LAST", "NOTE"});
        EXPECT_TRUE(window.Export());
        window.accept();
    });
    dialogs.Answer("No");  // keep NOTE
    dialogs.Answer(exported.string());
    dialogs.Answer("No");  // do not view
    form.RunCommand("ExporttoTextFile1Click");
    const std::string text = ReadAll(exported);
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2).find("\"Last"), 0u) << text;
    EXPECT_NE(text.find("\"O\"\"Hara\",\"\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Jones\",\"two\r\nlines\"\r\n"), std::string::npos) << text;
    EXPECT_EQ(ReadAll(config / "txtexprt.cfg"), "LAST\r\nNOTE\r\n");
}

TEST_F(TextTransferTest, ImportFromOutlookReadsAVCardFileIntoTheTable) {
    const fs::path cards = scratch.path() / "contacts.vcf";
    std::ofstream(cards, std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;Zo="
           "C3=AB\r\n"
           "ADR;WORK:;;1 Main St;Bath;;BA1;UK\r\nEND:VCARD\r\n"
           "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Brown;Bo;;;\r\nEND:VCARD\r\n";
    TMainForm& form = Start();
    dialogs.Answer(cards.string());
    dialogs.Answer("Yes");  // "We found 2 contacts."
    OnModal<transfer::TOutlookForm>([&](transfer::TOutlookForm& window) {
        EXPECT_EQ(window.windowTitle(), "Import Contacts to Database");
        window.SelectName(0);
        EXPECT_EQ(window.DataLines().at(1).toStdString(), "[LastName.................] Müller");
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        EXPECT_EQ(window.ImportAll(), 2);
        window.accept();
    });
    form.RunCommand("ImportAddressesFromOutlook1Click");
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages()[0].text, "We found 2 contacts.\r\n\r\nContinue?");
    EXPECT_EQ(dialogs.Messages().back().text, "2 contacts processed");
    std::vector<std::string> lasts;
    tabledb::TLksTable& table = Table();
    for (table.First(); !table.Eof(); table.Next())
        lasts.push_back(table.FieldByName("LAST").AsString());
    std::sort(lasts.begin(), lasts.end());
    EXPECT_EQ(lasts, (std::vector<std::string>{"Brown", "Müller", "Smith"}));
}

TEST_F(TextTransferTest, AllAddressesGoToTheBookOnceWithoutDuplicatesAndTheChoiceIsKept) {
    TMainForm& form = Start();
    addresses::TBookList& book = *form.Booklist();
    const int before = book.Count();
    for (int run = 0; run < 2; ++run) {
        OnModal<transfer::TdBaseToBookForm>([&](transfer::TdBaseToBookForm& window) {
            EXPECT_EQ(window.windowTitle(), "Save Database Addresses to Address Book");
            EXPECT_EQ(window.Explanation().text().toStdString(),
                      "Saving 1 addresses to " + book.FileName());
            window.SetCopyMode(transfer::BookCopyMode::NoDuplicates);
            window.SetDescription(transfer::BookDescription::FirstAddressLine);
            window.Save();
        });
        dialogs.Answer("Yes");  // append all records
        form.RunCommand("AlladdressestoAddressBook1Click");
    }
    EXPECT_EQ(book.Count(), before + 1);
    addresses::TBookList reread;
    reread.SetFileName(book.FileName());
    ASSERT_TRUE(reread.LoadFromFile());
    EXPECT_EQ(reread.Count(), before + 1) << "the book file is saved";
    EXPECT_EQ(form.Environment().globals.DescriptionFields, 4);
    EXPECT_NE(ReadAll(Data() / "Larkspur.INI").find("Database to Copy Descr Fields=4"),
              std::string::npos);
}

TEST_F(TextTransferTest, TheBookGoesToAWrenfieldFileAndComesBackIntoTheCurrentBook) {
    TMainForm& form = Start();
    addresses::TBookList& book = *form.Booklist();
    const int entries = book.Count();
    ASSERT_GT(entries, 0);
    const fs::path old = scratch.path() / "old.add";
    OnModal<transfer::TConvertAddBkForm>([&](transfer::TConvertAddBkForm& window) {
        EXPECT_TRUE(window.windowTitle().endsWith("  Larkspur toWrenfield"));
        EXPECT_TRUE(window.Convert(old.string()));
    });
    dialogs.Answer("No");  // no other book
    form.RunCommand("LarkspurtoWrenfield1Click");
    EXPECT_EQ(fs::file_size(old), 410u * static_cast<unsigned>(entries + 1));
    EXPECT_EQ(book.Count(), entries) << "the source book is not changed";

    OnModal<transfer::TConvertAddBkForm>([&](transfer::TConvertAddBkForm& window) {
        OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrNo); });  // merge
        EXPECT_TRUE(window.Convert(old.string()));
    });
    dialogs.Answer("No");
    form.RunCommand("WrenfieldtoLarkspur1Click");
    EXPECT_EQ(book.Count(), 2 * entries);

    // Into a new book, which stays open and is remembered.
    OnModal<transfer::TConvertAddBkForm>([&](transfer::TConvertAddBkForm& window) {
        OnModal<TDlgForm>([&](TDlgForm& question) {
            OnModal<TInputDlgForm>([](TInputDlgForm& name) {
                name.Edit1->setText("Wrens");
                name.BitBtn1->click();
            });
            question.done(mrYes);  // a new book
        });
        EXPECT_TRUE(window.Convert(old.string()));
    });
    dialogs.Answer("No");
    form.RunCommand("WrenfieldtoLarkspur1Click");
    EXPECT_EQ(fs::path(book.FileName()).filename(), "Wrens.bks");
    EXPECT_EQ(book.Count(), entries);
    EXPECT_EQ(form.Environment().globals.AddressBookFileName, book.FileName());
    EXPECT_TRUE(fs::exists(book.FileName()));

    const fs::path bad = scratch.path() / "bad.add";
    std::ofstream(bad, std::ios::binary) << std::string(410, 'x');
    OnModal<transfer::TConvertAddBkForm>([&](transfer::TConvertAddBkForm& window) {
        EXPECT_FALSE(window.Convert(bad.string()));
        window.reject();
    });
    dialogs.Answer("OK");
    form.RunCommand("WrenfieldtoLarkspur1Click");
    EXPECT_EQ(dialogs.Messages().back().text, "Unable to read " + bad.string());
}

TEST_F(TextTransferTest, ExportFromAddressBookWritesTheBookFieldsChosen) {
    TMainForm& form = Start();
    addresses::TBookList& book = *form.Booklist();
    const fs::path exported = scratch.path() / "book.txt";
    OnModal<transfer::TSelFieldsForm>([&](transfer::TSelFieldsForm& window) {
        EXPECT_TRUE(window.ExportsBook());
        window.MoveToExport({"Description", "Email"});
        window.SetTabDelimited(true);
        EXPECT_TRUE(window.Export());
        window.accept();
    });
    dialogs.Answer(exported.string());
    dialogs.Answer("No");  // do not view
    form.RunCommand("ExportfromAddressBook1Click");
    const std::string text = ReadAll(exported);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Description\tEmail");
    ASSERT_GT(book.Count(), 0);
    EXPECT_NE(text.find(book.GetDescription(0) + "\t" + book.GetFieldValue("Email", 0) + "\r\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(fs::path(form.Environment().globals.ConfigDir) / "txtexprt.cfg"));
}

TEST_F(TextTransferTest, ExportToExcelWritesAWorkbookOfTheTable) {
    TMainForm& form = Start();
    const fs::path typed = scratch.path() / "people.xls";
    const fs::path sheet = scratch.path() / "people.xlsx";
    OnModal<transfer::TExcelExportOptsForm>([](transfer::TExcelExportOptsForm& window) {
        EXPECT_EQ(window.windowTitle(), " Export to an Excel File");
        window.ChooseApplication(false);
        window.Export();
    });
    dialogs.Answer(typed.string());
    dialogs.Answer("OK");
    form.RunCommand("ExporttoExcelFile1Click");
    EXPECT_EQ(dialogs.Messages().back().text, "1 records converted to: " + sheet.string());
    EXPECT_EQ(ReadAll(sheet).substr(0, 2), "PK") << "a workbook is a ZIP archive";
}

TEST_F(TextTransferTest, ASelectedContactIsEditedInItsPreviewAndGoesIntoTheBook) {
    const fs::path cards = scratch.path() / "contacts.vcf";
    std::ofstream(cards, std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\n"
           "ADR;TYPE=work:;;1 Elm St;Troy;NY;12180;United States of America\r\n"
           "TEL;TYPE=work:555-1\r\nEMAIL:ann@example.com\r\nEND:VCARD\r\n";
    TMainForm& form = Start();
    form.SelectTab(MainTab::AddressBook);
    addresses::TBookList& book = *form.Booklist();
    const int before = book.Count();
    dialogs.Answer(cards.string());
    dialogs.Answer("Yes");
    OnModal<transfer::TOutlookForm>([&](transfer::TOutlookForm& window) {
        EXPECT_EQ(window.windowTitle(), "Import Contacts to Address Book");
        window.SelectName(0);
        OnModal<transfer::TOut2BookForm>([&](transfer::TOut2BookForm& preview) {
            EXPECT_EQ(preview.Lines(),
                      (QStringList{"Ann Lee", "1 Elm St", "Troy NY 12180", "USA"}));
            EXPECT_EQ(preview.Misc(0), "555-1");
            EXPECT_TRUE(preview.Values().contains("USA"));
            preview.DropValue("ann@example.com", "edMisc4");
            preview.DropValue("Room 9", "mmoBook", 2);
            dialogs.Answer("OK");
            EXPECT_TRUE(preview.Import());
            preview.accept();
        });
        window.ImportSelected();
        window.accept();
    });
    form.RunCommand("ImportfromOutlook981Click");
    EXPECT_EQ(dialogs.Messages().back().text,
              "Contact Ann Lee imported into " + fs::path(book.FileName()).filename().string());
    ASSERT_EQ(book.Count(), before + 1);
    addresses::TBookList reread;
    reread.SetFileName(book.FileName());
    ASSERT_TRUE(reread.LoadFromFile());
    int ann = -1;
    for (int i = 0; i < reread.Count(); ++i)
        if (reread.GetDescription(i) == "Ann Lee") ann = i;
    ASSERT_GE(ann, 0);
    EXPECT_EQ(reread.GetLine(ann, 2), "Room 9");
    EXPECT_EQ(reread.GetLine(ann, 3), "Troy NY 12180");
    EXPECT_EQ(reread.GetFieldValue("Comments", ann), "ann@example.com");
}

TEST_F(TextTransferTest, TheTablePreviewTakesDroppedValuesAndAppendsOneRecord) {
    const fs::path cards = scratch.path() / "contacts.vcf";
    std::ofstream(cards, std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;Marie;;\r\nNOTE:met in Troy\r\n"
           "ADR;TYPE=work:;;1 Elm St;Troy;NY;12180;United States of America\r\nEND:VCARD\r\n";
    TMainForm& form = Start();
    dialogs.Answer(cards.string());
    dialogs.Answer("Yes");
    OnModal<transfer::TOutlookForm>([&](transfer::TOutlookForm& window) {
        window.SelectName(0);
        OnModal<transfer::TOut2TableForm>([&](transfer::TOut2TableForm& preview) {
            EXPECT_EQ(preview.Text("edInit"), "M");
            EXPECT_EQ(preview.Text("edCountry"), "USA");
            preview.DropValue("Troy", "edData1");
            preview.DropValue("Ann", "edInit");
            dialogs.Answer("OK");
            EXPECT_TRUE(preview.Import());
            preview.accept();
        });
        window.ImportSelected();
        window.accept();
    });
    form.RunCommand("ImportAddressesFromOutlook1Click");
    EXPECT_EQ(dialogs.Messages().back().text,
              "Contact for Lee imported into " + form.Environment().globals.AddressFileName);
    tabledb::TLksTable& table = Table();
    bool found = false;
    for (table.First(); !table.Eof(); table.Next()) {
        if (table.FieldByName("LAST").AsString() != "Lee") continue;
        found = true;
        EXPECT_EQ(table.FieldByName("INIT").AsString(), "A");
        EXPECT_EQ(table.FieldByName("DATA1").AsString(), "Troy");
        EXPECT_EQ(table.FieldByName("COUNTRY").AsString(), "USA");
        EXPECT_EQ(table.FieldByName("ID").AsInteger(), 0);
    }
    EXPECT_TRUE(found);
}

// The wizards of the other formats through the Database tab's commands: an export, an import
// appending it (the main window hidden meanwhile, the table on LAST after), and a dBase import
// replacing the table's records.
TEST_F(TextTransferTest, OtherFormatsExportAndImportAppendOrReplaceThroughTheWizards) {
    TMainForm& form = Start();
    const auto exportAs = [&](transfer::ExportFormat format, const fs::path& file) {
        bool saw = false;
        OnModal<transfer::TExportWizardForm>([&](transfer::TExportWizardForm& wizard) {
            saw = true;
            EXPECT_EQ(wizard.windowTitle(), "Larkspur Exporting...");
            wizard.SetFormat(format);
            wizard.SetTargetFile(QString::fromStdString(file.string()));
            EXPECT_TRUE(wizard.Run());
            EXPECT_EQ(wizard.Exported(), Table().RecordCount());
            wizard.accept();
        });
        form.RunCommand("ExportDataClick");
        EXPECT_TRUE(saw);
    };
    const fs::path csv = scratch.path() / "people.csv";
    exportAs(transfer::ExportFormat::Text, csv);
    const std::string text = ReadAll(csv);
    EXPECT_NE(text.find("\"LAST\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Smith\""), std::string::npos) << text;

    const auto import = [&](int answer, transfer::ImportFormat format, const fs::path& file) {
        bool saw = false;
        OnModal<TDlgForm>([&](TDlgForm& question) {
            OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
                saw = true;
                EXPECT_EQ(wizard.windowTitle(), "Larkspur Import Dialog");
                EXPECT_FALSE(form.isVisible()) << "the main window is hidden meanwhile";
                wizard.SetFormat(format);
                wizard.SetSourceFile(QString::fromStdString(file.string()));
                EXPECT_TRUE(wizard.Run());
                EXPECT_EQ(wizard.Stats().errors, 0) << wizard.StatisticsText().toStdString();
                EXPECT_EQ(wizard.Stats().failure, "");
                EXPECT_TRUE(wizard.StatisticsText().contains("Records added: "));
                wizard.accept();
            });
            question.done(answer);
        });
        form.RunCommand("Import1Click");
        EXPECT_TRUE(saw);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Table().IndexName(), "LAST");
    };
    import(mrNo, transfer::ImportFormat::Text, csv);  // "Append to Current File?"
    EXPECT_EQ(Table().RecordCount(), 2);

    Table().First();
    Table().Edit();
    Table().FieldByName("FIRST").SetAsString("Ann");
    Table().Post();
    const fs::path dbf = scratch.path() / "people.dbf";
    exportAs(transfer::ExportFormat::DBase, dbf);
    // A record the replaced contents do not hold.
    Table().Append();
    Table().FieldByName("LAST").SetAsString("Gone");
    Table().Post();
    // Replacing is asked once more.
    dialogs.Answer("Yes");
    import(mrCancel, transfer::ImportFormat::DBase, dbf);  // "Replace Contents of Current File"
    std::vector<std::string> names;
    for (Table().First(); !Table().Eof(); Table().Next())
        names.push_back(Table().FieldByName("FIRST").AsString() + " " +
                        Table().FieldByName("LAST").AsString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{" Smith", "Ann Smith"}));
    EXPECT_FALSE(fs::exists(Data() / "Data" / "People_Sav_0.dat"))
        << "the copy kept meanwhile goes once the import has run through";

    // The clipboard takes tab-separated text with the title row, the fields in table order.
    OnModal<transfer::TExportWizardForm>([&](transfer::TExportWizardForm& wizard) {
        wizard.SetFormat(transfer::ExportFormat::Clipboard);
        wizard.SetFields({"FIRST", "LAST"});
        EXPECT_TRUE(wizard.Run());
        wizard.accept();
    });
    form.RunCommand("ExportDataClick");
    const QString clip = QApplication::clipboard()->text();
    EXPECT_TRUE(clip.startsWith("LAST\tFIRST\r\n")) << clip.toStdString();
    EXPECT_TRUE(clip.contains("Smith\tAnn\r\n")) << clip.toStdString();
}

TEST_F(TextTransferTest, AnImportStopsAfterMoreThanAHundredErrorsKeepingWhatItAdded) {
    const fs::path source = scratch.path() / "bad.csv";
    {
        std::ofstream out(source, std::ios::binary);
        out << "LAST,ENTDATE\r\n";
        for (int i = 0; i < 150; ++i) out << "Bad" << i << ",31/31/2020\r\n";
    }
    TMainForm& form = Start();
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
            wizard.SetSourceFile(QString::fromStdString(source.string()));
            EXPECT_TRUE(wizard.Run());
            EXPECT_TRUE(wizard.Stats().aborted);
            EXPECT_EQ(wizard.Stats().errors, 101);
            EXPECT_TRUE(wizard.StatisticsText().contains("stopped after more than 100 errors"))
                << wizard.StatisticsText().toStdString();
            wizard.accept();
        });
        question.done(mrNo);
    });
    form.RunCommand("Import1Click");
    EXPECT_EQ(Table().RecordCount(), 1 + 101);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(TextTransferTest, AReplacingImportStoppedByItsErrorsKeepsTheFormerRecordsInACopy) {
    const fs::path source = scratch.path() / "bad.csv";
    {
        std::ofstream out(source, std::ios::binary);
        out << "LAST,ENTDATE\r\n";
        for (int i = 0; i < 150; ++i) out << "Bad" << i << ",31/31/2020\r\n";
    }
    TMainForm& form = Start();
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
            wizard.SetSourceFile(QString::fromStdString(source.string()));
            EXPECT_TRUE(wizard.Run());
            EXPECT_TRUE(wizard.Stats().aborted) << wizard.StatisticsText().toStdString();
            dialogs.Answer("OK");
            wizard.accept();
        });
        question.done(mrCancel);  // "Replace Contents of Current File"
    });
    dialogs.Answer("Yes");
    form.RunCommand("Import1Click");
    EXPECT_EQ(Table().RecordCount(), 101);
    const fs::path copy = Data() / "Data" / "People_Sav_0.dat";
    EXPECT_EQ(dialogs.Messages().back().text,
              "The records the table had before the import are kept in " + copy.string());
    EXPECT_EQ(addresses::CountTableRecords(copy), 1);
}

TEST_F(TextTransferTest, AnImportOfTheOpenTableIntoItselfIsRefused) {
    TMainForm& form = Start();
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
            wizard.SetFormat(transfer::ImportFormat::Table);
            wizard.SetSourceFile(QString::fromStdString(People().string()));
            dialogs.Answer("OK");
            EXPECT_FALSE(wizard.Run());
            wizard.accept();
        });
        question.done(mrNo);
    });
    form.RunCommand("Import1Click");
    EXPECT_EQ(dialogs.Messages().back().text, "A database can't be imported into itself.");
    EXPECT_EQ(Table().RecordCount(), 1);
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace lks::shell
