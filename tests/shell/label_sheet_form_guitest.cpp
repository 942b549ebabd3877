// The Labels tab as the program wires it: the sheet buttons open the label-sheet window on a
// real address table, the sheet map feeds the print list, tags set in the window's grid reach
// the table, and every print command reaches the label printer (read back with pdftotext).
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

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addresses/address_formats.h"
#include "addresses/field_names.h"
#include "addresses/forms/new_bk_address_form.h"
#include "addresses/forms/web_zip_form.h"
#include "labels/label_kinds.h"
#include "platform/qt/qt_printer_device.h"
#include "platform/scripted_dialogs.h"
#include "shell/address_table_data_module.h"
#include "shell/core/address_services.h"
#include "shell/core/globals.h"
#include "shell/help_commands.h"
#include "shell/input_dlg.h"
#include "shell/labels/label_choice_forms.h"
#include "shell/labels/label_layout_list_form.h"
#include "shell/labels/label_objects.h"
#include "shell/labels/label_setup_forms.h"
#include "shell/labels/label_sheet_form.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/labels/sort_print_form.h"
#include "shell/logo_picker.h"
#include "shell/main_form.h"
#include "shell/printer_setup_dialog.h"
#include "shell/program_window.h"
#include "tests/doubles/shell/recording_feature_forms.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform/scratch_folder.h"
#include "tests/platform_qt/offscreen_app.h"
#include "tests/postnet_reader.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

using testing::OnModal;

// Pads to two digits, so 3 gives Zeta03 and 12 gives Zeta12. With 15 records the order of the
// names is then the order of the numbers, and no name is found inside another, as Zeta1 would be
// inside Zeta12. The searches in the printed text rely on this.
std::string Last(int i) {
    return "Zeta" + std::string(i < 10 ? "0" : "") + std::to_string(i);
}

// Builds a table of 15 people and the INI file, starts the program on them, goes to the Labels tab
// and sends the printer's output to a PDF in the scratch folder. Tests then open a sheet's window,
// act on it through its own methods, and read the result from the table, the settings or the PDF.
class LabelSheetFormTest : public testing::ProgramTest {
  protected:
    LabelSheetFormTest() {
        const fs::path people = Data() / "Data" / "People.dat";
        addresses::WithEngineSession([&](tablestore::TDataSession& session) {
            addresses::CreateAddressTable(session, people);
        });
        tabledb::TLksTable cursor;
        cursor.SetTableName(people.string());
        cursor.Open();
        for (int i = 0; i < 15; ++i) {
            cursor.Append();
            cursor.FieldByName("LAST").SetAsString(Last(i));
            cursor.FieldByName("FIRST").SetAsString("Ann");
            // House numbers run one ahead of the record index, so Zeta06 lives at 7 Main Street.
            cursor.FieldByName("ADDRESS1").SetAsString(std::to_string(i + 1) + " Main Street");
            cursor.FieldByName("CITY").SetAsString("Lodi");
            cursor.FieldByName("STATE").SetAsString("CA");
            cursor.FieldByName("ZIP").SetAsString("95240");
            cursor.Post();
        }
        // Closed before the program starts, so that it finds the 15 records posted and no second
        // cursor on the file.
        cursor.Close();
        // Has to be on disk before Start, as it names the table the program is to open and holds
        // the print settings for the run.
        lks::testing::WriteText(Data() / "Larkspur.INI",
                                "[ADDRESS FILE]\nAddress File Name=" + people.string() +
                                    "\n[PREFERENCES]\nConfirm Label Print=0\n"
                                    "Update Reference Date=2\n");
        form = &Start();
        // Going through the Database tab first makes the label window work on the table. The
        // address book test takes the other way, through the AddressBook tab, which leaves
        // DatabaseMode false.
        form->SelectTab(MainTab::Database);
        form->SelectTab(MainTab::Labels);
        commands = form->findChild<LabelTabCommands*>("LabelTabCommands");
        // The cast gives null if the environment holds another kind of printer, and the output is
        // then not redirected.
        auto* device = dynamic_cast<platform::QtPrinterDevice*>(&form->Environment().printer);
        if (device != nullptr) {
            device->Printer().setOutputFormat(QPrinter::PdfFormat);
            device->Printer().setOutputFileName(Pdf());
        }
    }
    ~LabelSheetFormTest() override {
        // The program is destroyed here, and not left to the base class, whose destructor runs
        // after this body; that way it is gone before the session's passwords are removed.
        program.reset();
        tabledb::Session().RemoveAllPasswords();
    }

    QString Pdf() const { return QString::fromStdString((scratch.path() / "labels.pdf").string()); }
    // The final "-" makes pdftotext write to standard output, and -layout keeps the text arranged
    // as on the page.
    QString PrintedText() const {
        return platform::testing::RunPeer("pdftotext", {"-layout", Pdf(), "-"});
    }
    // Walks the program's own table and leaves it at its end, so a test that depends on the
    // current record has to position the table again afterwards.
    int TaggedInTable() {
        tabledb::TLksTable& table = program->AddressTable().Module().tblAddress();
        int tagged = 0;
        for (table.First(); !table.Eof(); table.Next())
            if (table.FieldByName("TAG").AsString() == "T") ++tagged;
        return tagged;
    }
    // Clicks the sheet's button and hands back the window that LabelTabCommands then holds. The
    // click must really open a window, since the pointer is dereferenced. Any dialog the click
    // raises needs its handler or answer set up before this call.
    TNewLabelForm& OpenSheet(const char* button) {
        QTest::mouseClick(form->findChild<QAbstractButton*>(button), Qt::LeftButton);
        EXPECT_NE(commands->Window(), nullptr);
        return *commands->Window();
    }

    // Neither pointer owns anything: both point into the running program and are good only until
    // it is destroyed.
    TMainForm* form = nullptr;
    LabelTabCommands* commands = nullptr;
};

TEST_F(LabelSheetFormTest, TaggedAddressesPrintFromTheWindowOfASheetButton) {
    ASSERT_NE(commands, nullptr);
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    EXPECT_EQ(window.windowTitle(), "Print Mailing and Shipping Labels");
    EXPECT_EQ(window.Kind(), 1);
    EXPECT_EQ(window.Sheet().CellCount(), 30);
    ASSERT_EQ(window.GridRows(), 15);
    // A click in column 0 sets the row's tag; a click in column 1 brings the row's address into
    // the address box instead.
    for (int row = 0; row < 10; ++row) window.GridCellClick(row, 0);
    EXPECT_EQ(TaggedInTable(), 10);
    EXPECT_TRUE(window.RowTagged(9));
    EXPECT_FALSE(window.RowTagged(10));

    dialogs.Answer("Yes");
    // The handler has to be registered before the print command, which does not return until the
    // modal sort form has been closed.
    OnModal<TSortPrtForm>([](TSortPrtForm& sort) {
        sort.List().setCurrentRow(0);
        sort.AcceptCMDClick();
    });
    EXPECT_EQ(window.PrintTagsCMDClick(), labels::LabelJobResult::Printed);
    const QString text = PrintedText();
    // Each name is checked both ways: the ten tagged ones have to be in the text, and the five
    // untagged ones must be missing.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(text.contains(QString::fromStdString(Last(i))), i < 10) << Last(i);
}

// The window's Tags menu tags, inverts and untags the whole table as the main window's tag
// commands do; walking the table for its grid leaves the main window's caption, counter
// and current address as they were.
TEST_F(LabelSheetFormTest, TheTagsMenuActsOnTheWholeTableAndTheWalksLeaveTheMainWindowAlone) {
    ASSERT_NE(commands, nullptr);
    // The table is put on its second record, so that a walk which ends by going back to the first
    // one is noticed.
    program->AddressTable().Module().tblAddress().First();
    program->AddressTable().Module().tblAddress().Next();
    QApplication::processEvents();
    const QString caption = form->windowTitle();
    const std::vector<std::string> current = form->Environment().globals.CurrentAddress;
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    ASSERT_EQ(window.GridRows(), 15);
    window.TagAllRecords(true);
    EXPECT_EQ(TaggedInTable(), 15);
    // With all 15 tagged, this click removes the tag of row 3. Inverting then leaves row 3 as the
    // only tagged one, which proves that both the click and the inversion reached the table.
    window.GridCellClick(3, 0);
    window.InvertTags();
    EXPECT_EQ(TaggedInTable(), 1);
    EXPECT_TRUE(window.RowTagged(3));
    window.TagAllRecords(false);
    EXPECT_EQ(TaggedInTable(), 0);
    // Counting the tags left the table at its end, so it is put back on the second record before
    // the walk under test.
    program->AddressTable().Module().tblAddress().First();
    program->AddressTable().Module().tblAddress().Next();
    QApplication::processEvents();
    int captions = 0;
    // Counting the signals also catches a caption that changes during the walk and is put back,
    // which comparing the text before and after would miss.
    const QMetaObject::Connection counting =
        QObject::connect(form, &QWidget::windowTitleChanged, form, [&captions] { ++captions; });
    window.FillGrid();
    QApplication::processEvents();
    // The connected lambda refers to a local variable, so the connection is cut before that
    // variable goes out of scope.
    QObject::disconnect(counting);
    EXPECT_EQ(captions, 0);
    EXPECT_EQ(form->windowTitle(), caption);
    EXPECT_EQ(form->Environment().globals.CurrentAddress, current);
}

// The main window's commands on the label window's menus (here Printer Setup) show their
// dialogs over the main window; a window manager leaves the main window in front when the
// dialog closes, as the dialog's handler does here. The user is back in the label window.
TEST_F(LabelSheetFormTest, ThePrinterSetupLeavesTheUserInTheLabelWindow) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    // Activation arrives through the event loop, so it is waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
    bool shown = false;
    OnModal<PrinterSetupDialog>([&](PrinterSetupDialog& dialog) {
        shown = true;
        dialog.reject();
        // Runs while the setup command is still in progress, so the main window is in front at the
        // moment the command returns and the label window has to take the focus back.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form; }));
    });
    QAction* setup = window.findChild<QAction*>("Printersetup1");
    ASSERT_NE(setup, nullptr);
    setup->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_TRUE(window.isVisible());
}

// The window fits a 1024 by 700 screen whole, and opens centred on the screen when it fits
// (maximised when it does not), never partly off the screen.
TEST_F(LabelSheetFormTest, TheWindowFitsASmallScreenAndOpensCentred) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    EXPECT_TRUE(testing::FitsASmallScreenAndStandsCentred(window));
}

TEST_F(LabelSheetFormTest, TheSheetMapFeedsThePrintListAndTheSheetPrints) {
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    window.GridCellClick(12, 1);
    EXPECT_TRUE(window.AddressMemo().toPlainText().contains("Zeta12"));
    window.PanelClick(3);
    EXPECT_EQ(window.CellText(3).trimmed(), "Ann Zeta12");
    // Cells are numbered from 1, entries of the print list from 0: the first address placed, in
    // cell 3, is entry 0.
    EXPECT_EQ(window.Sheet().AssignmentOf(3).entry, 0);
    window.GridCellClick(4, 1);
    window.PanelClick(5);
    window.PanelClick(6);
    // The double click empties cell 6 again, while cell 5 keeps the same address.
    window.PanelDblClick(6);
    EXPECT_EQ(window.Sheet().AssignmentOf(6).entry, labels::LabelSheet::kNoAddress);
    EXPECT_TRUE(window.CellText(6).isEmpty());
    // Three clicks on cells made three entries, even though two carry the same address. Emptying
    // cell 6 frees the cell but does not shorten the list.
    EXPECT_EQ(window.Sheet().PrintList().Count(), 3);

    EXPECT_EQ(window.PrintCMDClick(), labels::LabelJobResult::Printed);
    const QString text = PrintedText();
    EXPECT_TRUE(text.contains("Zeta12")) << text.toStdString();
    EXPECT_TRUE(text.contains("Zeta04"));
    // Row 5 of the grid was not placed on the sheet, so its name must not appear, whatever was put
    // in cell 5.
    EXPECT_FALSE(text.contains("Zeta05"));

    window.ClearAllCMDClick();
    EXPECT_FALSE(window.Sheet().AnyAssigned());
    // Fills the cells from the address box without any click on the map.
    window.EntireCMDClick();
    for (int cell = 1; cell <= window.Sheet().CellCount(); ++cell)
        EXPECT_NE(window.Sheet().AssignmentOf(cell).entry, labels::LabelSheet::kNoAddress);
}

TEST_F(LabelSheetFormTest, AChosenLogoIsStoredWithTheKindAndPrinted) {
    const fs::path logos = scratch.path() / "logos";
    fs::create_directories(logos);
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString((logos / "dove.bmp").string()), "BMP"));
    // Set before the picker opens, so that it lists the folder holding the one test picture.
    form->Environment().globals.LogosDir = logos.string() + "/";
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    // The callback plays the user in the picker. Its panels are counted from 0, unlike the cells
    // of the sheet map.
    EXPECT_TRUE(window.SelectAddLogo1Click([](TGetLogoForm& picker) {
        EXPECT_EQ(picker.windowTitle(), "Select Logo for: 2.00 x 4.00 Labels");
        picker.PanelClick(0);
        picker.CloseCMDClick();
    }));
    EXPECT_EQ(window.Sheet().Working().logoFile, (logos / "dove.bmp").string());
    EXPECT_TRUE(window.Sheet().Working().printLogo);
    // The logo takes the picker's preview size, 36 by 24 pixels for a 60 by 40 picture.
    const double pixelsPerInch = window.ScreenDpi() * window.PreviewScale();
    EXPECT_NEAR(window.Sheet().Working().logoWidth * pixelsPerInch, 36, 1);
    EXPECT_NEAR(window.Sheet().Working().logoHeight * pixelsPerInch, 24, 1);
    window.GridCellClick(2, 1);
    window.PanelClick(1);
    EXPECT_EQ(window.PrintCMDClick(), labels::LabelJobResult::Printed);
    const QString images = platform::testing::RunPeer("pdfimages", {"-list", Pdf()});
    // pdfimages prints two heading lines before its list, so three line ends mean at least one
    // picture.
    EXPECT_GE(images.count('\n'), 3) << images.toStdString();
    EXPECT_TRUE(PrintedText().contains("Zeta02"));
}

TEST_F(LabelSheetFormTest, MovingAndSizingOnTheLabelUpdateTheInches) {
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    const labels::LabelKindRecord before = window.Working();
    const double pixelsPerInch = window.ScreenDpi() * window.PreviewScale();

    form->Environment().globals.CenterLabelHorizontally = true;
    // While addresses are centred across the label, a move has to be agreed to first. Cancel
    // leaves the window with nothing being moved; OK switches the centring off and starts the
    // move.
    dialogs.Answer("Cancel");
    EXPECT_FALSE(window.MoveAddress1Click());
    EXPECT_EQ(window.Moving(), TNewLabelForm::MoveItem::None);
    dialogs.Answer("OK");
    ASSERT_TRUE(window.MoveAddress1Click());
    EXPECT_FALSE(form->Environment().globals.CenterLabelHorizontally);
    EXPECT_EQ(window.Moving(), TNewLabelForm::MoveItem::Address);
    // Stands for the user's drag: the widget is moved directly, and the mouse-up handler then
    // turns its new place into inches and ends the move.
    window.AddressMemo().move(window.AddressMemo().pos() + QPoint(48, 24));
    window.MyStretchMove1MouseUp();
    EXPECT_NEAR(window.Working().addressBlock.x - before.addressBlock.x, 48 / pixelsPerInch, 1e-3);
    EXPECT_NEAR(window.Working().addressBlock.y - before.addressBlock.y, 24 / pixelsPerInch, 1e-3);
    EXPECT_EQ(window.Moving(), TNewLabelForm::MoveItem::None);

    // Sizing works the same way as moving: the mouse-up handler reads the widget's new size, here
    // 30 by 15 pixels larger, and adds it to the record in inches.
    window.ResizeLogo1Click();
    QLabel& logo = window.LogoPicture();
    logo.resize(logo.size() + QSize(30, 15));
    window.MyStretchMove1MouseUp();
    EXPECT_NEAR(window.Working().logoWidth - before.logoWidth, 30 / pixelsPerInch, 1e-3);
    EXPECT_NEAR(window.Working().logoHeight - before.logoHeight, 15 / pixelsPerInch, 1e-3);

    // The kind's file keeps the new places.
    labels::LabelKindTable again(dialogs);
    again.SetLabelKindFile(form->Environment().globals.ConfigDir + "LABUSA.CFG", false);
    again.EnsureLabelKindsLoaded();
    EXPECT_NEAR(again.Kind(5).addressBlock.x, window.Working().addressBlock.x, 1e-5);
    EXPECT_NEAR(again.Kind(5).logoWidth, window.Working().logoWidth, 1e-5);
}

TEST_F(LabelSheetFormTest, PrintListPrintsEveryAddress) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    dialogs.Answer("Yes");
    OnModal<TSortPrtForm>([](TSortPrtForm& sort) {
        sort.List().setCurrentRow(0);
        sort.AcceptCMDClick();
    });
    window.SetPrintBarcode(true);
    // Empties the address box, and the preview's bar code with it. The run then has to encode the
    // ZIP of every record without leaving the last of them in the preview.
    window.ClearCMDClick();
    EXPECT_EQ(window.PrintListCMDClick(), labels::LabelJobResult::Printed);
    const QString text = PrintedText();
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(text.contains(QString::fromStdString(Last(i)))) << Last(i);
    // The preview's bar code is still that of the (empty) address in the window.
    EXPECT_TRUE(window.Barcode().Data().empty()) << window.Barcode().Data();
}

TEST_F(LabelSheetFormTest, PrintLabelForCurrentRecordAsksTheDefaultSizeOnceAndPrints) {
    OnModal<TDefLabForm>([](TDefLabForm& choice) {
        EXPECT_EQ(choice.windowTitle(), "Select Default Label Size");
        // The id of the button is the kind it stands for: 5 becomes both the stored default size
        // and the kind of the window that opens.
        choice.rgDefLabel().button(5)->click();
        choice.accept();
    });
    form->RunCommand("PrintLabelforCurrentRecord1Click");
    EXPECT_EQ(form->Environment().globals.DefaultLabelSize, 5);
    ASSERT_NE(commands->Window(), nullptr);
    TNewLabelForm& window = *commands->Window();
    EXPECT_EQ(window.Kind(), 5);
    // The current record is the table's first, so its name is the one expected in the address box.
    EXPECT_TRUE(window.AddressMemo().toPlainText().contains("Zeta00"))
        << window.AddressMemo().toPlainText().toStdString();
    // The command only brings the address into the window; it still has to be placed on a cell
    // before the sheet can print.
    window.PanelClick(1);
    EXPECT_EQ(window.PrintCMDClick(), labels::LabelJobResult::Printed);
    EXPECT_TRUE(PrintedText().contains("Zeta00"));
    EXPECT_NE(lks::testing::ReadText(Data() / "Larkspur.INI").find("Default Label Size=5"),
              std::string::npos);
}

TEST_F(LabelSheetFormTest, MetricSizesHideTheMiniSheetsAndTheWindowShowsMillimetres) {
    form->RunCommand("MetricSizes1Click");
    EXPECT_TRUE(form->Environment().globals.MetricMode);
    EXPECT_FALSE(form->findChild<QWidget*>("grpMiniLabels")->isVisible());
    // This is a different menu item from the one run above, so the check shows that the two are
    // kept in step.
    EXPECT_TRUE(form->MenuAction("MetricSizes2")->isChecked());
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    // The metric kind has sizes of its own. It is not the inch label converted, which would read
    // 25.4 by 66.7 mm.
    EXPECT_EQ(window.findChild<QLabel*>("lblDimensions")->text(), "38.1mm High x 63.5mm Wide");
    form->RunCommand("USASizes1Click");
    // Inches without trailing zeros.
    EXPECT_EQ(OpenSheet("Label5160CMD").findChild<QLabel*>("lblDimensions")->text(),
              "1\" High x 2.63\" Wide");
    EXPECT_FALSE(form->Environment().globals.MetricMode);
    EXPECT_TRUE(form->findChild<QWidget*>("grpMiniLabels")->isVisible());
}

TEST_F(LabelSheetFormTest, AMiniSheetAsksHowItIsFedTheFirstTime) {
    // Registered before the sheet is opened, because the feed question comes up during the click
    // on its button.
    OnModal<TMiniLabelSetupForm>([](TMiniLabelSetupForm& feed) {
        feed.rgMiniLabelFeed().button(1)->click();
        feed.accept();
    });
    TNewLabelForm& window = OpenSheet("Label2163CMD");
    EXPECT_EQ(window.Kind(), 10);
    // The id of the chosen button is stored as the feed setting.
    EXPECT_EQ(form->Environment().globals.MiniLabelFeed, 1);
}

// Answers the next one-line input dialog with the text.
void TypeIntoInput(const QString& text) {
    // Only registers the handler, so it has to be called before the action that opens the input
    // dialog. The text is captured by value because the handler runs after this function has
    // returned.
    OnModal<TInputDlgForm>([text](TInputDlgForm& input) {
        input.Edit1->setText(text);
        input.accept();
    });
}

TEST_F(LabelSheetFormTest, ALayoutIsSavedListedForItsKindAndLoadedBack) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    // A copy of the record as the layout is about to save it, kept to compare with after loading.
    const labels::LabelKindRecord saved = window.Working();
    TypeIntoInput("Wide2");
    dialogs.Answer("OK");
    ASSERT_TRUE(window.SaveCurrentLayout1Click());
    EXPECT_EQ(dialogs.Messages().back().text, "Label Layout \"Wide2\" Saved.");
    const fs::path file = fs::path(form->Environment().globals.LayoutsDir) / "Wide2~0~1.lbt";
    EXPECT_TRUE(fs::exists(file)) << file;

    // Saving under the same name asks first.
    TypeIntoInput("Wide2");
    dialogs.Answer("No");
    EXPECT_FALSE(window.SaveCurrentLayout1Click());
    EXPECT_EQ(dialogs.Messages().back().title, "FIle Exists");
    EXPECT_EQ(dialogs.Messages().back().text, "Do you want to overwrite \"Wide2?\r");

    // The address moves, the font grows; loading the layout puts both back.
    ASSERT_TRUE(window.MoveAddress1Click());
    window.AddressMemo().move(window.AddressMemo().pos() + QPoint(40, 10));
    window.MyStretchMove1MouseUp();
    window.SetFontSize(TNewLabelForm::Box::Address, 15);
    // Makes sure the move really changed the record; without that, finding the old value after the
    // load would prove nothing.
    ASSERT_NE(window.Working().addressBlock.x, saved.addressBlock.x);
    EXPECT_TRUE(window.LoadLayoutforthisLabel1Click([](TLabelLayoutListForm& list) {
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(list.findChild<QLabel*>("lblLabelStatus")->text().left(15), "Active Label:  ");
        list.List().setCurrentRow(0);
        list.LoadCMDClick();
    }));
    EXPECT_EQ(window.Working().addressBlock.x, saved.addressBlock.x);
    EXPECT_EQ(window.Working().addressBlock.fontSize, saved.addressBlock.fontSize);
    EXPECT_EQ(window.FontSizeShown(TNewLabelForm::Box::Address), saved.addressBlock.fontSize);
    labels::LabelKindTable again(dialogs);
    again.SetLabelKindFile(form->Environment().globals.ConfigDir + "LABUSA.CFG", false);
    again.EnsureLabelKindsLoaded();
    // Loading a layout also writes it to the label-kind file, and not just into the open window.
    EXPECT_EQ(again.Kind(1).addressBlock.x, saved.addressBlock.x);

    // The list deletes a layout after asking; nothing selected says so.
    EXPECT_FALSE(window.LoadLayoutforthisLabel1Click([this](TLabelLayoutListForm& list) {
        // Row -1 clears the selection, which leads to the message and not to a load.
        list.List().setCurrentRow(-1);
        dialogs.Answer("OK");
        list.LoadCMDClick();
        EXPECT_EQ(dialogs.Messages().back().text, "Select a Layout first");
        list.List().setCurrentRow(0);
        dialogs.Answer("No");
        list.DeleteCMDClick();
        EXPECT_EQ(list.Count(), 1);
        dialogs.Answer("Yes");
        list.DeleteCMDClick();
        EXPECT_EQ(dialogs.Messages().back().title, "Delete Layout?");
        EXPECT_EQ(list.Count(), 0);
        list.CancelCMDClick();
    }));
    EXPECT_FALSE(fs::exists(file));

    // Another kind has none, and says how to make one.
    TNewLabelForm& other = OpenSheet("Label5163CMD");
    dialogs.Answer("OK");
    // No handler is passed: with no layout for this kind the list does not need one, and the
    // message is all that appears.
    EXPECT_FALSE(other.LoadLayoutforthisLabel1Click());
    EXPECT_EQ(dialogs.Messages().back().title, " Layouts Not Available for this Label");
    EXPECT_NE(dialogs.Messages().back().text.find("There are no Layouts available for the 2.00 x "
                                                  "4.00 label."),
              std::string::npos)
        << dialogs.Messages().back().text;
}

TEST_F(LabelSheetFormTest, RestoringDefaultPositionsKeepsTheLogoAndRestoringDefaultsDropsIt) {
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    const labels::LabelKindRecord defaults = window.Working();
    const fs::path logos = scratch.path() / "logos";
    fs::create_directories(logos);
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString((logos / "mark.bmp").string()), "BMP"));
    form->Environment().globals.LogosDir = logos.string() + "/";
    ASSERT_TRUE(window.SelectAddLogo1Click([](TGetLogoForm& picker) {
        picker.PanelClick(0);
        picker.CloseCMDClick();
    }));
    // Set to the opposite of the default, whichever that is, so both restores can be told apart by
    // it.
    window.SetPrintBarcode(!defaults.printBarcode);
    window.MoveReturnAddress1Click();
    window.ReturnMemo().move(window.ReturnMemo().pos() + QPoint(30, 30));
    window.MyStretchMove1MouseUp();
    ASSERT_NE(window.Working().returnBlock.x, defaults.returnBlock.x);

    // This one puts back positions only, so the logo and the bar code option that were changed
    // above have to survive it.
    window.RestoreDefaults1Click();
    EXPECT_EQ(window.Working().returnBlock.x, defaults.returnBlock.x);
    EXPECT_EQ(window.Working().logoFile, (logos / "mark.bmp").string());
    EXPECT_EQ(window.Working().printBarcode, !defaults.printBarcode);

    window.RestoreDefaults2Click();
    EXPECT_EQ(window.Working().logoFile, "");
    EXPECT_EQ(window.Working().printBarcode, defaults.printBarcode);
    // Comparing the whole record shows that the second restore leaves no change behind, not just
    // in the fields checked above.
    EXPECT_EQ(window.Working(), defaults);
}

TEST_F(LabelSheetFormTest, FontsAlignmentAndHeadingsReachThePrintedLabel) {
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    window.GridCellClick(3, 1);
    // Set before the cell is clicked, because the assignment carries an alignment of its own,
    // which is checked below.
    window.SetAlignment(TNewLabelForm::Box::Address, labels::LineAlignment::Right);
    OnModal<QFontDialog>([](QFontDialog& fonts) {
        QFont chosen("DejaVu Serif", 13);
        chosen.setBold(true);
        fonts.setCurrentFont(chosen);
        fonts.accept();
    });
    ASSERT_TRUE(window.ChooseFont(TNewLabelForm::Box::Address));
    EXPECT_EQ(window.Working().addressBlock.fontName, "DejaVu Serif");
    EXPECT_EQ(window.Working().addressBlock.fontSize, 13);
    // The lowest bit of the style stands for bold, which the font chosen above has.
    EXPECT_EQ(window.Working().addressBlock.fontStyle & 1, 1);
    EXPECT_EQ(window.FontSizeShown(TNewLabelForm::Box::Address), 13);

    window.PrintAddressTitle1Click();
    TypeIntoInput("Deliver to:");
    window.EditAddressHeading1Click();
    EXPECT_EQ(form->Environment().globals.AddressHeading, "Deliver to:");
    // Read while the program is still running, so the settings have to be written when they change
    // and not at the end of the program.
    const std::string ini = lks::testing::ReadText(Data() / "Larkspur.INI");
    EXPECT_NE(ini.find("Address Title on Labels=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Address Heading=Deliver to:"), std::string::npos) << ini;

    window.PanelClick(2);
    EXPECT_EQ(window.Sheet().AssignmentOf(2).alignment, labels::LineAlignment::Right);
    EXPECT_EQ(window.PrintCMDClick(), labels::LabelJobResult::Printed);
    const QString text = PrintedText();
    EXPECT_TRUE(text.contains("Deliver to:")) << text.toStdString();
    EXPECT_TRUE(text.contains("Zeta03"));
    const QString fonts = platform::testing::RunPeer("pdffonts", {Pdf()});
    // pdffonts lists the fonts the file really uses, so this fails if another face or a plain
    // weight was put in place of the chosen one.
    EXPECT_TRUE(fonts.contains("DejaVuSerif-Bold")) << fonts.toStdString();
}

TEST_F(LabelSheetFormTest, TheBarCodePreviewFollowsTheAddressAndItsOptions) {
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    window.SetPrintBarcode(true);
    EXPECT_TRUE(window.BarcodePreview().isVisible());
    window.GridCellClick(1, 1);
    // Just the first five digits are compared, which leaves room for further digits after the ZIP.
    EXPECT_EQ(window.Barcode().Data().substr(0, 5), "95240");
    window.LargeBarcodes1Click();
    EXPECT_FLOAT_EQ(window.Barcode().BarWidth(), 0.016F);
    EXPECT_FALSE(form->Environment().globals.SmallBarCodeOnLabels);
    window.SmallBarcodes1Click();
    EXPECT_FLOAT_EQ(window.Barcode().BarWidth(), 0.011F);
    // Read first and compared with its opposite, so the test does not depend on how the option
    // starts out.
    const bool readable = window.Barcode().PrintHumanReadable();
    window.HumanReadableNumbersUnderBarcode1Click();
    EXPECT_EQ(window.Barcode().PrintHumanReadable(), !readable);
    // The command has turned the option over, so the file holds 0 where it was on before and 1
    // where it was off.
    EXPECT_NE(lks::testing::ReadText(Data() / "Larkspur.INI")
                  .find(std::string("Human Readable BarCode=") + (readable ? "0" : "1")),
              std::string::npos);
    window.ClearCMDClick();
    EXPECT_TRUE(window.AddressMemo().toPlainText().isEmpty());
    EXPECT_TRUE(window.Barcode().Data().empty());
}

// Clear, Paste and the case buttons change the address box as one change: Ctrl+Z in the box
// brings its text back.
TEST_F(LabelSheetFormTest, TheAddressBoxCommandsAreUndoneInTheBox) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    QPlainTextEdit& box = window.AddressMemo();
    QApplication::clipboard()->setText("Pasted Name");
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Clear", [&] { window.ClearCMDClick(); }},
        {"Paste", [&] { window.PasteCMDClick(); }},
        {"Caps", [&] { window.ChangeCase(TNewLabelForm::TextCase::Upper); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        // Setting the text this way also empties the undo history, so the single undo below can
        // take back nothing but the command under test.
        box.setPlainText("Ann Smith\n10 Elm Street");
        box.moveCursor(QTextCursor::End);
        run();
        // Guards the undo check: a command that changed nothing would pass it without being
        // tested.
        ASSERT_NE(box.toPlainText().toStdString(), "Ann Smith\n10 Elm Street");
        box.undo();
        EXPECT_EQ(box.toPlainText().toStdString(), "Ann Smith\n10 Elm Street");
    }
}

TEST_F(LabelSheetFormTest, TypedTextSearchesTheGridAndDropsWhatFindsNothing) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    // The keys build up one search text, and small letters find the capitalised name. The rows are
    // in name order, so Zeta07 is in row 7, counted from 0.
    for (QChar c : QString("zeta07")) window.GridKeyPress(c);
    EXPECT_EQ(window.SearchText(), "zeta07");
    EXPECT_EQ(window.GridCurrentRow(), 7);
    // No name begins with "zeta07x", so the key is dropped and the search text stays as it was.
    window.GridKeyPress('x');
    EXPECT_EQ(window.SearchText(), "zeta07");
    // Character 8 is the backspace. Two of them leave "zeta", and the next two keys make it
    // "zeta12", which is row 12.
    window.GridKeyPress(QChar(8));
    window.GridKeyPress(QChar(8));
    window.GridKeyPress('1');
    window.GridKeyPress('2');
    EXPECT_EQ(window.GridCurrentRow(), 12);
    // A null character empties the search text.
    window.GridKeyPress(QChar());
    EXPECT_TRUE(window.SearchText().isEmpty());

    // A title click orders the rows by that column's field.
    window.GridTitleClick(2);
    EXPECT_TRUE(window.SearchText().isEmpty());
    EXPECT_EQ(window.GridRows(), 15);
}

TEST_F(LabelSheetFormTest, TextToolsChangeCaseAndPutAPrefixBeforeTheName) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    window.AddressMemo().setPlainText("ann zeta\n12 main street");
    window.ChangeCase(TNewLabelForm::TextCase::Upper);
    EXPECT_EQ(window.AddressMemo().toPlainText(), "ANN ZETA\n12 MAIN STREET");
    // Works from the text in capitals, so the mixed case is rebuilt from the words and not
    // recalled from an earlier state.
    window.ChangeCase(TNewLabelForm::TextCase::Mixed);
    EXPECT_EQ(window.AddressMemo().toPlainText(), "Ann Zeta\n12 Main Street");
    window.AddTitleCMDClick();
    EXPECT_TRUE(window.TitleList().isVisible());
    window.ChooseTitle("Dr");
    // The prefix goes in front of the first line only, and choosing it closes the list.
    EXPECT_EQ(window.AddressMemo().toPlainText(), "Dr Ann Zeta\n12 Main Street");
    EXPECT_FALSE(window.TitleList().isVisible());
}

TEST_F(LabelSheetFormTest, SheetSetupPrintsEveryLabelOutlinedWithStats) {
    OnModal<TLabelCustomizeForm>([this](TLabelCustomizeForm& setup) {
        setup.KindButton("Label5163CMD").click();
        // Answers the question that the test print asks before it goes ahead.
        dialogs.Answer("Yes");
        EXPECT_TRUE(setup.TestPrintCMDClick());
        setup.accept();
    });
    form->RunCommand("ChangeLabelLayout1Click");
    EXPECT_EQ(commands->Window(), nullptr);
    const QString text = PrintedText();
    // Each label on the 5163 sheet carries the word once, and the sheet has 10 labels.
    EXPECT_EQ(text.count("STATS"), 10) << text.toStdString();
}

TEST_F(LabelSheetFormTest, TheAddressGoesToTheAddressBooksNewEntryForm) {
    ASSERT_NE(form->Booklist(), nullptr);
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    window.GridCellClick(6, 1);
    QString shown;
    // Takes the text the form was opened with and then rejects it, so no entry is made in the
    // book.
    OnModal<addresses::TNewBkAddressForm>([&shown](addresses::TNewBkAddressForm& entry) {
        shown = entry.AddressMemo().toPlainText();
        entry.reject();
    });
    window.SavetoAddressBook1Click();
    const QStringList lines = shown.split('\n');
    ASSERT_GE(lines.size(), 2) << shown.toStdString();
    EXPECT_EQ(lines[0].trimmed(), "Ann Zeta06");
    // Record 6 has house number 7, since the numbers run one ahead of the index.
    EXPECT_EQ(lines[1].trimmed(), "7 Main Street");
}

TEST_F(LabelSheetFormTest, InAddressBookModeTheGridTagsAndSearchesTheBookEntries) {
    addresses::TBookList* book = form->Booklist();
    ASSERT_NE(book, nullptr);
    // Added to whatever the book already holds, which is why the counts below are compared with
    // book->Count() and not with 3.
    for (const char* name : {"Baker Ann", "Cole Ben", "Cook Cy"}) {
        const std::vector<std::string> lines{name, "1 Elm St", "Lodi CA 95240"};
        book->AddEntry(lines, name, 0, "", {});
    }
    // The tab visited before Labels decides the source: after this one DatabaseMode is false and
    // the label window lists the book.
    form->SelectTab(MainTab::AddressBook);
    ASSERT_FALSE(form->Environment().globals.DatabaseMode);
    form->SelectTab(MainTab::Labels);
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    EXPECT_NE(window.findChild<QWidget*>("BookGrid"), nullptr);
    EXPECT_TRUE(window.findChild<QLabel*>("lblMode")->text().contains("Using Address Book"));
    ASSERT_EQ(window.GridRows(), book->Count());
    // Cole and Cook share their first two letters, so the search has to follow the keys beyond
    // those to reach the right entry.
    for (QChar c : QString("cook")) window.GridKeyPress(c);
    EXPECT_EQ(window.SearchText(), "cook");
    const int cook = window.GridCurrentRow();
    ASSERT_GE(cook, 0);
    window.GridCellClick(cook, 0);
    EXPECT_TRUE(window.RowTagged(cook));
    EXPECT_EQ(book->CountTagged(), 1);
    window.InvertTags();
    // One entry was tagged, so after the inversion all the others are.
    EXPECT_EQ(book->CountTagged(), book->Count() - 1);
}

TEST_F(LabelSheetFormTest, AMissingLogoFileShowsTheBuiltInLogoAndPrintsIt) {
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    labels::LabelKindRecord record = window.Working();
    record.logoFile = (scratch.path() / "gone.bmp").string();
    record.printLogo = true;
    // A cast to a reference throws if the environment holds another type, so the test stops here
    // and does not go on without the table.
    auto& kinds = dynamic_cast<LabelKindServices&>(form->Environment().envelopeLabels);
    kinds.Kinds().Kind(5) = record;
    // Opened again so that the window takes up the changed record. From here on the test uses only
    // this reference.
    TNewLabelForm& again = OpenSheet("Label5163CMD");
    EXPECT_FALSE(again.LogoPicture().pixmap().isNull());
    again.GridCellClick(2, 1);
    again.PanelClick(1);
    EXPECT_EQ(again.PrintCMDClick(), labels::LabelJobResult::Printed);
    // What the preview shows prints: two heading lines and the picture.
    const QString images = platform::testing::RunPeer("pdfimages", {"-list", Pdf()});
    EXPECT_GE(images.count('\n'), 3) << images.toStdString();
    EXPECT_TRUE(PrintedText().contains("Zeta02"));

    // Without the logo ticked, no picture.
    again.SetPrintLogo(false);
    EXPECT_EQ(again.PrintCMDClick(), labels::LabelJobResult::Printed);
    // Only the two heading lines are left, which means no picture in the file.
    EXPECT_EQ(platform::testing::RunPeer("pdfimages", {"-list", Pdf()}).count('\n'), 2);
}

TEST_F(LabelSheetFormTest, TheWindowOpensOnTheCurrentRecordWithEveryToolShowingItsIcon) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    EXPECT_FALSE(window.AddressMemo().toPlainText().isEmpty());
    for (QToolButton* tool : window.findChildren<QToolButton*>()) {
        // Buttons without an object name are passed over. CloseCMD is checked by name afterwards,
        // so the test cannot pass merely because the loop found nothing.
        if (!tool->objectName().isEmpty()) {
            EXPECT_FALSE(tool->icon().isNull()) << tool->objectName().toStdString();
        }
    }
    EXPECT_FALSE(testing::Child<QToolButton>(window, "CloseCMD").icon().isNull());
}

// A first start has no return addresses of its own: the sample one shows on the label, as it
// does on the envelope.
TEST_F(LabelSheetFormTest, TheLabelShowsTheCurrentReturnAddress) {
    TNewLabelForm& window = OpenSheet("Label5162CMD");
    // Asks whether the box would show if the window did, so the result does not depend on the
    // window being on screen.
    EXPECT_TRUE(window.ReturnMemo().isVisibleTo(&window));
    EXPECT_EQ(window.ReturnMemo().toPlainText().toStdString(),
              "Sample Return Address\n500 Broadway\nAnytown, USA  99000");
}

TEST_F(LabelSheetFormTest, APostnetCodeAndItsDigitsStayOnTheirLabelWhereThePreviewShowsThem) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    window.SetPrintBarcode(true);
    window.GridCellClick(3, 1);
    window.PanelClick(1);
    // Showing the window, running the events and repainting lets the preview settle before its
    // position is compared with the printed one.
    window.show();
    QApplication::processEvents();
    window.BarcodePreview().repaint();
    ASSERT_TRUE(window.Barcode().PrintHumanReadable());
    EXPECT_EQ(window.PrintCMDClick(), labels::LabelJobResult::Printed);

    const labels::LabelKindRecord& cell = window.Sheet().Cell(1);
    const double bottom = cell.top + cell.height;
    const QString folder = QString::fromStdString(scratch.path().string());
    const lks::testing::PostnetSymbol symbol = lks::testing::ReadPostnetSymbol(Pdf(), folder);
    // Five digits of the ZIP and the check digit make at least six.
    ASSERT_GE(symbol.digits.size(), 6u);
    EXPECT_EQ(symbol.digits.substr(0, 5), "95240");
    // A POSTNET check digit brings the sum of all digits to a multiple of ten. For 95240 the sum
    // is already 20, so the check digit is 0.
    EXPECT_TRUE(lks::testing::PostnetCheckDigitHolds(symbol.digits)) << symbol.digits;
    EXPECT_GE(symbol.top, cell.top);
    EXPECT_LE(symbol.bottom, bottom);
    // The digits under the bars print on the same label.
    bool digits = false;
    // The ZIP also stands in the address itself, so only lines starting below the top of the bars
    // count as the digits under them. The flag makes the test fail if no such line is found.
    for (const lks::testing::FoundLine& line : lks::testing::ReadPdfLines(Pdf()))
        if (line.text.contains("95240") && line.yMin > symbol.top) {
            digits = true;
            EXPECT_LE(line.yMax, bottom) << line.text.toStdString();
        }
    EXPECT_TRUE(digits);
    // The preview puts the symbol where it printed.
    const double pixelsPerInch = window.ScreenDpi() * window.PreviewScale();
    // Both values are distances from the top of the label in inches; the preview's pixels are
    // converted first, and 0.04 inch of difference is allowed.
    EXPECT_NEAR(window.BarcodePreview().y() / pixelsPerInch, symbol.top - cell.top, 0.04);
}

TEST_F(LabelSheetFormTest, ASheetLargerThanItsPaperPrintsNothingAndSaysWhy) {
    auto& kinds = dynamic_cast<LabelKindServices&>(form->Environment().envelopeLabels);
    labels::LabelKindRecord huge = kinds.Kinds().Kind(1);
    // One label of 40 by 90 inches, far more than a letter sheet of 8.5 by 11. It is put straight
    // into the table, since the set-up form refuses such a size.
    huge.columns = 1;
    huge.rows = 1;
    huge.width = 40;
    huge.height = 90;
    kinds.Kinds().Kind(1) = huge;
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    for (int row : {1, 2, 3, 4, 5}) window.GridCellClick(row, 0);
    EXPECT_EQ(TaggedInTable(), 5);
    // One answer is enough and no sort form is handled, as the run has to stop at the message
    // about the size.
    dialogs.Answer("OK");
    EXPECT_EQ(window.PrintTagsCMDClick(), labels::LabelJobResult::NothingPrinted);
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(
        dialogs.Messages().back().text.rfind("These labels do not fit on a letter size sheet", 0),
        0u)
        << dialogs.Messages().back().text;
    EXPECT_NE(dialogs.Messages().back().text.find("Nothing was printed."), std::string::npos);
    // No file at all, not even an empty one, so no print job may have been started.
    EXPECT_FALSE(QFile::exists(Pdf()));
}

TEST_F(LabelSheetFormTest, ASheetFarBeyondAnyPaperSaysItDoesNotFitAndOpensNothing) {
    auto& kinds = dynamic_cast<LabelKindServices&>(form->Environment().envelopeLabels);
    labels::LabelKindRecord huge = kinds.Kinds().Kind(1);
    huge.columns = 1;
    huge.rows = 1;
    // At 400 by 1000 inches the refusal comes as early as the click on the button, whereas the 40
    // by 90 label still gets its window.
    huge.width = 400;
    huge.height = 1000;
    kinds.Kinds().Kind(1) = huge;
    dialogs.Answer("OK");
    // Clicked directly and not through OpenSheet, which expects a window to open.
    QTest::mouseClick(form->findChild<QAbstractButton*>("Label5160CMD"), Qt::LeftButton);
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(
        dialogs.Messages().back().text.rfind("These labels do not fit on a letter size sheet", 0),
        0u)
        << dialogs.Messages().back().text;
    EXPECT_EQ(commands->Window(), nullptr);
    EXPECT_FALSE(QFile::exists(Pdf()));
}

// The window's own test print: asked first, the empty cells take the address box, every cell
// prints outlined on one page, and the sheet map is cleared afterwards.
TEST_F(LabelSheetFormTest, TheTestSheetAsksFirstThenFillsPrintsAndClearsTheSheet) {
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    QAction* item = window.MenuItem("PrintTestSheet1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Print Test S&heet");
    window.AddressMemo().setPlainText("Test Person\n9 Elm Street");
    // Triggering the item runs the whole command at once, so the answer has to be supplied first.
    dialogs.Answer("No");
    item->trigger();
    EXPECT_EQ(Messages().back(),
              "This will print a sheet with the current settings, and outline all the labels on "
              "the sheet.\r\rYou can print on plain paper, then compare the printout with an "
              "actual label sheet.\r\r\rContinue?");
    EXPECT_EQ(dialogs.Messages().back().title, "Print Test Label Sheet");
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_FALSE(window.Sheet().AnyAssigned());

    dialogs.Answer("Yes");
    item->trigger();
    const QString text = PrintedText();
    // No cell was clicked, so all 10 copies come from the address box filling the empty cells.
    EXPECT_EQ(text.count("Test Person"), 10) << text.toStdString();
    EXPECT_EQ(lks::testing::PdfPageCount(Pdf()), 1);
    // The filling was only for the test print and may not stay behind as assignments.
    EXPECT_FALSE(window.Sheet().AnyAssigned());
    for (int cell = 1; cell <= window.Sheet().CellCount(); ++cell)
        EXPECT_TRUE(window.CellText(cell).isEmpty()) << cell;
}

TEST_F(LabelSheetFormTest, TheHelpMenuOffersTheWebZipPlusFourPage) {
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    RecordingHelpViewer viewer;
    auto* help = form->findChild<HelpCommands*>("HelpCommands");
    ASSERT_NE(help, nullptr);
    help->SetViewer(&viewer);
    for (const char* topic : {"PrintingHelp1", "FormattingHelp1", "FormattingLabels1"}) {
        ASSERT_NE(window.MenuItem(topic), nullptr) << topic;
        window.MenuItem(topic)->trigger();
    }
    // The viewer is local to this test, so it is detached before it is destroyed, while the help
    // commands live on.
    help->SetViewer(nullptr);
    // Compared as a whole list, so each item has to open its own topic once, in the order
    // triggered.
    EXPECT_EQ(viewer.calls, (std::vector<std::string>{"topic 102", "topic 244", "topic 8"}));
    QAction* item = window.MenuItem("WebZip4Verification1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "&Web Zip + 4 Verification");
    bool shown = false;
    // Registered before the trigger, since the page is modal. The flag shows that it really came
    // up.
    OnModal<addresses::TWebZipForm>([&](addresses::TWebZipForm& page) {
        shown = true;
        EXPECT_EQ(page.windowTitle(), "Web Zip + 4 Verification");
        page.reject();
    });
    item->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(LabelSheetFormTest, FillEntireSheetCutsEachLineToTheAddressFormatsLongestLine) {
    ASSERT_NE(form->AddrFrmtObj(), nullptr);
    const int longest = form->AddrFrmtObj()->Formats()->Current().MaxLineLength;
    ASSERT_GE(longest, 35);
    TNewLabelForm& window = OpenSheet("Label5161CMD");
    // Twenty characters more than allowed, so the cut is visible: with a limit of 35, a line of 55
    // comes back as 35.
    const std::string wide(longest + 20, 'W');
    QStringList lines{"Short", QString::fromStdString(wide)};
    for (int i = 0; i < 8; ++i) lines << QString("Line %1").arg(i);
    window.AddressMemo().setPlainText(lines.join('\n'));
    window.ClearAllCMDClick();
    QTest::mouseClick(window.findChild<QPushButton*>("EntireCMD"), Qt::LeftButton);
    const int entry = window.Sheet().AssignmentOf(1).entry;
    ASSERT_NE(entry, labels::LabelSheet::kNoAddress);
    std::vector<std::string> printed;
    window.Sheet().PrintList().GetEntryLines(printed, entry, false);
    ASSERT_EQ(printed.size(), 8U);
    EXPECT_EQ(printed[0], "Short");
    EXPECT_EQ(printed[1], std::string(static_cast<std::size_t>(longest), 'W'));
    EXPECT_EQ(printed[7], "Line 5");
}

// The sort question of a print run starts on the field the window's grid is sorted by.
TEST_F(LabelSheetFormTest, TheSortFieldStartsOnTheGridsOrder) {
    addresses::TFldObj* names = form->FldObj()->Names();
    ASSERT_NE(names, nullptr);
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    auto* order = window.findChild<QComboBox*>("rgSort");
    ASSERT_NE(order, nullptr);
    struct Case {
        int grid;
        const char* field;
    };
    // The order that is not LAST comes first and the grid is then set back, so a sort form that
    // stayed on one fixed field would fail one of the cases.
    for (const Case c : {Case{1, "ORG"}, Case{0, "LAST"}}) {
        order->setCurrentIndex(c.grid);
        // Setting the index from code does not send this signal, which Qt keeps for a choice made
        // by the user, so it is sent by hand.
        emit order->activated(c.grid);
        QString chosen;
        // Notes the row the form starts on and rejects it, which ends the run with nothing
        // printed.
        OnModal<TSortPrtForm>([&](TSortPrtForm& sort) {
            if (sort.List().currentItem() != nullptr) chosen = sort.List().currentItem()->text();
            sort.reject();
        });
        dialogs.Answer("Yes");  // "Print all 15 addresses ..."
        EXPECT_EQ(window.PrintListCMDClick(), labels::LabelJobResult::NothingPrinted);
        // The list shows display names, so the field's name is translated before the comparison.
        EXPECT_EQ(chosen.toStdString(), names->GetDisplayName(c.field)) << c.field;
    }
}

// Lengths show with two decimals, and a length left as shown keeps all of its stored value.
TEST_F(LabelSheetFormTest, SheetSetupShowsTwoDecimalsAndKeepsWhatItDidNotChange) {
    OnModal<TLabelCustomizeForm>([](TLabelCustomizeForm& setup) {
        EXPECT_FALSE(setup.Metric());
        setup.KindButton("Label5160CMD").click();
        EXPECT_EQ(setup.Box("dimWidth").text(), "2.63");
        EXPECT_EQ(setup.Box("dimHeight").text(), "1.00");
        EXPECT_EQ(setup.Box("dimTop").text(), "0.50");
        // The stored value is 0.16875; the box shows it rounded.
        EXPECT_EQ(setup.Box("dimLeft").text(), "0.17");
        setup.SetMetric(true);
        EXPECT_EQ(setup.Box("dimWidth").text(), "66.7");
        setup.SetMetric(false);
        EXPECT_EQ(setup.Box("dimWidth").text(), "2.63");
        // The only box edited. The save still covers the whole record, so the lengths have to be
        // taken from their stored values and not from the rounded text on show.
        setup.Box("edRows").setText("9");
        EXPECT_TRUE(setup.SaveCMDClick());
        setup.accept();
    });
    form->RunCommand("ChangeLabelLayout1Click");
    OnModal<TLabelAdjustForm>([](TLabelAdjustForm& margins) {
        margins.KindButton("Label5160CMD").click();
        // Four characters are one digit, the point and two decimals.
        EXPECT_EQ(margins.Box("edAddLeft").text().size(), 4)
            << margins.Box("edAddLeft").text().toStdString();
        margins.accept();
    });
    form->RunCommand("AdjustLabelText1Click");
    platform::ScriptedDialogs quiet;
    labels::LabelKindTable stored(quiet);
    stored.SetLabelKindFile(form->Environment().globals.ConfigDir + "LABUSA.CFG", false);
    stored.EnsureLabelKindsLoaded();
    EXPECT_EQ(stored.Kind(1).rows, 9);
    // Had the save read the box, this would be 2.63; the switch to millimetres and back must not
    // leave its rounding behind either.
    EXPECT_FLOAT_EQ(stored.Kind(1).width, 2.625F);
    EXPECT_FLOAT_EQ(stored.Kind(1).left, 0.16875F);
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    EXPECT_EQ(window.findChild<QLabel*>("lblLabel")->text(), "1.00 h  x  2.63 w");
}

// The office labels printed on mini sheets ask how mini sheets are fed while that was never
// chosen; the others never ask.
TEST_F(LabelSheetFormTest, OfficeMiniSheetLabelsAskTheFeedFirst) {
    Globals& g = form->Environment().globals;
    auto* list = form->findChild<QComboBox*>("cbMisc");
    ASSERT_NE(list, nullptr);
    // Finds the entry by the kind stored with it and not by its place in the list, then sends the
    // signal a user's choice would send. A failed assertion in here leaves only the lambda, not
    // the test.
    const auto choose = [&](int kind) {
        const int index = list->findData(kind);
        ASSERT_GE(index, 0) << kind;
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    // This is the value while no feed has been chosen, and it is what makes the question come up.
    ASSERT_EQ(g.MiniLabelFeed, 3);
    choose(3);  // a plain sheet: no question
    EXPECT_EQ(g.MiniLabelFeed, 3);
    bool asked = false;
    OnModal<TMiniLabelSetupForm>([&](TMiniLabelSetupForm& feed) {
        asked = true;
        EXPECT_TRUE(feed.findChild<QLabel*>("lblQuestion")->text().startsWith("How do mini"));
        feed.rgMiniLabelFeed().button(2)->click();
        feed.accept();
    });
    // This kind is printed on mini sheets, so the question has to be answered inside this call.
    choose(16);
    EXPECT_TRUE(asked);
    EXPECT_EQ(g.MiniLabelFeed, 2);
    EXPECT_NE(lks::testing::ReadText(Ini()).find("Mini Label Feed=2"), std::string::npos);
}

// Where the label window prints each cell's address, read back from the PDF to a thousandth of
// an inch: a 3 by 10 sheet, and a mini sheet fed at the left and in the centre (2.125 inches
// further right).
TEST_F(LabelSheetFormTest, EveryCellPrintsAtItsPlaceOnTheSheet) {
    struct Case {
        const char* button;
        int columns;
        int rows;
        int feed;
        double shift;
    };
    // The first case has feed 1 but no shift, because the feed setting must not move a full sheet.
    // The mini sheet is printed twice, and only its second case adds the 2.125 inches.
    for (const Case c : {Case{"Label5160CMD", 3, 10, 1, 0}, Case{"Label2180CMD", 1, 6, 0, 0},
                         Case{"Label2180CMD", 1, 6, 1, 2.125}}) {
        // Removes the output of the case before, so a run that wrote nothing cannot be judged by
        // an old file.
        QFile::remove(Pdf());
        form->Environment().globals.MiniLabelFeed = static_cast<std::uint8_t>(c.feed);
        // With centring on, the text would not start at the stored place of the address block,
        // from which the expected positions are worked out.
        form->Environment().globals.CenterLabelHorizontally = false;
        form->Environment().globals.CenterLabelVertically = false;
        TNewLabelForm& window = OpenSheet(c.button);
        ASSERT_EQ(window.Sheet().CellCount(), c.columns * c.rows) << c.button;
        const labels::LabelKindRecord kind = window.Working();
        window.ClearAllCMDClick();
        for (int cell = 1; cell <= window.Sheet().CellCount(); ++cell) {
            // Every cell gets a text of its own, so each printed line can be traced back to its
            // cell.
            window.AddressMemo().setPlainText(QString("Cell%1").arg(cell));
            window.PanelClick(cell);
        }
        ASSERT_EQ(window.PrintCMDClick(), labels::LabelJobResult::Printed) << c.button;
        std::map<QString, lks::testing::FoundLine> found;
        // The lines are stored under their whole text with the spaces tidied, so looking up Cell1
        // does not find Cell10.
        for (const lks::testing::FoundLine& line : lks::testing::ReadPdfLines(Pdf(), 1))
            found[line.text.simplified()] = line;
        const auto first = found.find("Cell1");
        ASSERT_NE(first, found.end()) << c.button;
        // The first line's top lies below the address's top by the font's own leading only.
        const double lead = first->second.yMin - (kind.top + kind.addressBlock.y);
        EXPECT_GE(lead, -0.001) << c.button;
        EXPECT_LT(lead, 0.05) << c.button;
        for (int cell = 1; cell <= c.columns * c.rows; ++cell) {
            const auto at = found.find(QString("Cell%1").arg(cell));
            ASSERT_NE(at, found.end()) << c.button << " cell " << cell;
            // Cells run across the sheet first and then down. On 3 columns, cell 8 gives (8 - 1) /
            // 3 = row 2 and the remainder 1 = column 1, both counted from 0.
            const int row = (cell - 1) / c.columns;
            const int column = (cell - 1) % c.columns;
            // The distance from one column to the next is a label and its gap. A mini sheet has a
            // single column, so there x is the left margin, the place of the address and the shift
            // for the feed.
            const double x = kind.left + column * (kind.width + kind.horizontalGap) +
                             kind.addressBlock.x + c.shift;
            const double y =
                kind.top + row * (kind.height + kind.verticalGap) + kind.addressBlock.y + lead;
            EXPECT_NEAR(at->second.xMin, x, 0.001) << c.button << " cell " << cell;
            EXPECT_NEAR(at->second.yMin, y, 0.001) << c.button << " cell " << cell;
            EXPECT_EQ(at->second.page, 1);
        }
    }
}

}  // namespace
}  // namespace lks::shell
