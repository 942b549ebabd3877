// The Labels tab as the program wires it: the sheet buttons open the label-sheet window on a
// real address table, the sheet map feeds the print list, tags set in the window's grid reach
// the table, and every print command reaches the label printer (read back with pdftotext).
// The address data's and the engine's headers come before Qt's, whose keywords they would meet
// otherwise.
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
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "labels/label_kinds.h"
#include "platform/qt/qt_printer_device.h"
#include "platform/scripted_dialogs.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/labels/label_choice_forms.h"
#include "shell/labels/label_sheet_form.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/labels/sort_print_form.h"
#include "shell/logo_picker.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/platform/scratch_folder.h"
#include "tests/platform_qt/offscreen_app.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

using testing::OnModal;

std::string Last(int i) {
    return "Zeta" + std::string(i < 10 ? "0" : "") + std::to_string(i);
}

class LabelSheetFormTest : public ::testing::Test {
  protected:
    LabelSheetFormTest() {
        testing::EnsureQtApp();
        fs::create_directories(Data() / "Data");
        fs::create_directories(scratch.path() / "config");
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
            cursor.FieldByName("ADDRESS1").SetAsString(std::to_string(i + 1) + " Main Street");
            cursor.FieldByName("CITY").SetAsString("Lodi");
            cursor.FieldByName("STATE").SetAsString("CA");
            cursor.FieldByName("ZIP").SetAsString("95240");
            cursor.Post();
        }
        cursor.Close();
        lks::testing::WriteText(Data() / "Larkspur.INI",
                                "[ADDRESS FILE]\nAddress File Name=" + people.string() +
                                    "\n[PREFERENCES]\nConfirm Label Print=0\n"
                                    "Update Reference Date=2\n");
        places.dataDir = Data().string() + "/";
        places.configDir = (scratch.path() / "config").string() + "/";
        places.stateDir = (scratch.path() / "state").string() + "/";
        places.programFile = "/usr/bin/larkspur";
        program = std::make_unique<ProgramWindow>(places, dialogs);
        form = &program->MainWindow();
        form->show();
        form->FormActivate();
        form->SelectTab(MainTab::Database);
        form->SelectTab(MainTab::Labels);
        commands = form->findChild<LabelTabCommands*>("LabelTabCommands");
        auto* device = dynamic_cast<platform::QtPrinterDevice*>(&form->Environment().printer);
        if (device != nullptr) {
            device->Printer().setOutputFormat(QPrinter::PdfFormat);
            device->Printer().setOutputFileName(Pdf());
        }
    }
    ~LabelSheetFormTest() override {
        program.reset();
        tabledb::Session().RemoveAllPasswords();
    }

    fs::path Data() const { return scratch.path() / "Larkspur"; }
    QString Pdf() const { return QString::fromStdString((scratch.path() / "labels.pdf").string()); }
    QString PrintedText() const {
        return platform::testing::RunPeer("pdftotext", {"-layout", Pdf(), "-"});
    }
    int TaggedInTable() {
        tabledb::TLksTable& table = program->AddressTable().Module().tblAddress();
        int tagged = 0;
        for (table.First(); !table.Eof(); table.Next())
            if (table.FieldByName("TAG").AsString() == "T") ++tagged;
        return tagged;
    }
    TNewLabelForm& OpenSheet(const char* button) {
        QTest::mouseClick(form->findChild<QAbstractButton*>(button), Qt::LeftButton);
        EXPECT_NE(commands->Window(), nullptr);
        return *commands->Window();
    }

    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    ProgramPlaces places;
    std::unique_ptr<ProgramWindow> program;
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
    for (int row = 0; row < 10; ++row) window.GridCellClick(row, 0);
    EXPECT_EQ(TaggedInTable(), 10);
    EXPECT_TRUE(window.RowTagged(9));
    EXPECT_FALSE(window.RowTagged(10));

    dialogs.Answer("Yes");
    OnModal<TSortPrtForm>([](TSortPrtForm& sort) {
        sort.List().setCurrentRow(0);
        sort.AcceptCMDClick();
    });
    EXPECT_EQ(window.PrintTagsCMDClick(), labels::LabelJobResult::Printed);
    const QString text = PrintedText();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(text.contains(QString::fromStdString(Last(i))), i < 10) << Last(i);
}

TEST_F(LabelSheetFormTest, TheSheetMapFeedsThePrintListAndTheSheetPrints) {
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    window.GridCellClick(12, 1);
    EXPECT_TRUE(window.AddressMemo().toPlainText().contains("Zeta12"));
    window.PanelClick(3);
    EXPECT_EQ(window.CellText(3).trimmed(), "Ann Zeta12");
    EXPECT_EQ(window.Sheet().AssignmentOf(3).entry, 0);
    window.GridCellClick(4, 1);
    window.PanelClick(5);
    window.PanelClick(6);
    window.PanelDblClick(6);
    EXPECT_EQ(window.Sheet().AssignmentOf(6).entry, labels::LabelSheet::kNoAddress);
    EXPECT_TRUE(window.CellText(6).isEmpty());
    EXPECT_EQ(window.Sheet().PrintList().Count(), 3);

    EXPECT_EQ(window.PrintCMDClick(), labels::LabelJobResult::Printed);
    const QString text = PrintedText();
    EXPECT_TRUE(text.contains("Zeta12")) << text.toStdString();
    EXPECT_TRUE(text.contains("Zeta04"));
    EXPECT_FALSE(text.contains("Zeta05"));

    window.ClearAllCMDClick();
    EXPECT_FALSE(window.Sheet().AnyAssigned());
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
    form->Environment().globals.LogosDir = logos.string() + "/";
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    EXPECT_TRUE(window.SelectAddLogo1Click([](TGetLogoForm& picker) {
        EXPECT_EQ(picker.windowTitle(), "Select Logo for: 2.00 x 4.00 Labels");
        picker.PanelClick(0);
        picker.CloseCMDClick();
    }));
    EXPECT_EQ(window.Sheet().Working().logoFile, (logos / "dove.bmp").string());
    EXPECT_TRUE(window.Sheet().Working().printLogo);
    window.GridCellClick(2, 1);
    window.PanelClick(1);
    EXPECT_EQ(window.PrintCMDClick(), labels::LabelJobResult::Printed);
    const QString images = platform::testing::RunPeer("pdfimages", {"-list", Pdf()});
    EXPECT_GE(images.count('\n'), 3) << images.toStdString();
    EXPECT_TRUE(PrintedText().contains("Zeta02"));
}

TEST_F(LabelSheetFormTest, MovingAndSizingOnTheLabelUpdateTheInches) {
    TNewLabelForm& window = OpenSheet("Label5163CMD");
    const labels::LabelKindRecord before = window.Working();
    const double pixelsPerInch = window.ScreenDpi() * window.PreviewScale();

    form->Environment().globals.CenterLabelHorizontally = true;
    dialogs.Answer("Cancel");
    EXPECT_FALSE(window.MoveAddress1Click());
    EXPECT_EQ(window.Moving(), TNewLabelForm::MoveItem::None);
    dialogs.Answer("OK");
    ASSERT_TRUE(window.MoveAddress1Click());
    EXPECT_FALSE(form->Environment().globals.CenterLabelHorizontally);
    EXPECT_EQ(window.Moving(), TNewLabelForm::MoveItem::Address);
    window.AddressMemo().move(window.AddressMemo().pos() + QPoint(48, 24));
    window.MyStretchMove1MouseUp();
    EXPECT_NEAR(window.Working().addressBlock.x - before.addressBlock.x, 48 / pixelsPerInch, 1e-3);
    EXPECT_NEAR(window.Working().addressBlock.y - before.addressBlock.y, 24 / pixelsPerInch, 1e-3);
    EXPECT_EQ(window.Moving(), TNewLabelForm::MoveItem::None);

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
    EXPECT_EQ(window.PrintListCMDClick(), labels::LabelJobResult::Printed);
    const QString text = PrintedText();
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(text.contains(QString::fromStdString(Last(i)))) << Last(i);
}

TEST_F(LabelSheetFormTest, PrintLabelForCurrentRecordAsksTheDefaultSizeOnceAndPrints) {
    OnModal<TDefLabForm>([](TDefLabForm& choice) {
        EXPECT_EQ(choice.windowTitle(), "Select Default Label Size");
        choice.rgDefLabel().button(5)->click();
        choice.accept();
    });
    form->RunCommand("PrintLabelforCurrentRecord1Click");
    EXPECT_EQ(form->Environment().globals.DefaultLabelSize, 5);
    ASSERT_NE(commands->Window(), nullptr);
    TNewLabelForm& window = *commands->Window();
    EXPECT_EQ(window.Kind(), 5);
    EXPECT_TRUE(window.AddressMemo().toPlainText().contains("Zeta00"))
        << window.AddressMemo().toPlainText().toStdString();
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
    EXPECT_TRUE(form->MenuAction("MetricSizes2")->isChecked());
    TNewLabelForm& window = OpenSheet("Label5160CMD");
    EXPECT_TRUE(window.findChild<QLabel*>("lblDimensions")->text().contains("mm High x "));
    form->RunCommand("USASizes1Click");
    EXPECT_FALSE(form->Environment().globals.MetricMode);
    EXPECT_TRUE(form->findChild<QWidget*>("grpMiniLabels")->isVisible());
}

TEST_F(LabelSheetFormTest, AMiniSheetAsksHowItIsFedTheFirstTime) {
    OnModal<TMiniLabelSetupForm>([](TMiniLabelSetupForm& feed) {
        feed.rgMiniLabelFeed().button(1)->click();
        feed.accept();
    });
    TNewLabelForm& window = OpenSheet("Label2163CMD");
    EXPECT_EQ(window.Kind(), 10);
    EXPECT_EQ(form->Environment().globals.MiniLabelFeed, 1);
}

}  // namespace
}  // namespace lks::shell
