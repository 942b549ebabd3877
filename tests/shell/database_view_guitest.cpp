// The Database tab's filters and grid columns on a real address table, in the program as
// shipped (its own start-up wiring, in this process), offscreen.
#include <gtest/gtest.h>

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_table_files.h"
#include "addresses/field_names.h"
#include "addresses/quick_filter.h"
#include "dataset/qt/dataset_table_model.h"
#include "shell/address_filter_criteria.h"
#include "shell/address_grid_columns.h"
#include "shell/address_grid_look.h"
#include "shell/address_table_data_module.h"
#include "shell/address_view_objects.h"
#include "shell/input_dlg.h"
#include "tabledb/table.h"
#include "tests/qt_modifier_keys.h"
#include "tests/shell/database_program_support.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/main_form_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// its argument. QString lives in the global namespace, hence the place outside lks. With it a
// failed comparison shows the text in quotes, not a dump of the object.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace lks::addresses {
// Placed in lks::addresses for the same lookup reason: TGridColumn belongs there, and a printer in
// the test's own namespace would not be found from inside GoogleTest.
inline void PrintTo(const TGridColumn& column, std::ostream* out) {
    *out << "{" << column.FieldName << ", " << column.Width << ", " << column.Caption << ", "
         << column.IndexTitle << "}";
}
}  // namespace lks::addresses

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::AnswerInputForm;
using testing::Component;
using testing::InputSeen;

// A multiple of five, so that the five cities share the records evenly, 60 each. The expected
// counts kRecords / 5 and kRecords * 3 / 5 hold only while that stays so.
constexpr int kRecords = 300;
// The filter tests depend on the wording. "Spring" begins one name, "City" occurs in one, and
// "ville" occurs in two, Shelbyville and Ogdenville. The first entry is also what the first record
// shows in its CITY cell.
constexpr std::array<const char*, 5> kCities = {"Springfield", "Shelbyville", "Ogdenville",
                                                "North Haverbrook", "Capital City"};

// Runs `work` on the modal dialog that the next step opens, once it shows.
void OnNextModal(std::function<void(QWidget&)> work) {
    // On the heap and owned by the application, because the timer must outlive this call. The
    // caller returns first and then runs the step that opens the dialog. That step blocks in the
    // dialog's own event loop, and there the timer fires. So this function has to be called before
    // the step, not after it.
    auto* timer = new QTimer(QCoreApplication::instance());
    // The lambda is not mutable and cannot change a plain captured number. Through the shared
    // pointer it counts up from one timeout to the next.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, work = std::move(work)] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal != nullptr && modal->isVisible();
        // With 5 ms between tries, the 401st miss comes after about two seconds. The timer then
        // stops without running the work, so a step that opens no dialog does not leave a watcher
        // behind to seize a later one.
        if (found || ++*tries > 400) {
            // Stopped before the work runs, since the work may itself open a message or a second
            // dialog, and a timer still going would fire in that nested loop and run the work
            // twice. deleteLater keeps the timer and this lambda alive until control is back in
            // the loop that delivered the timeout, so `work` is still valid below.
            timer->stop();
            timer->deleteLater();
        }
        if (found) work(*modal);
    });
    timer->start(5);
}

void Click(QWidget& form, const char* button) {
    Component<QPushButton>(form, button)->click();
}

// Checks the radio button captioned `caption` among the form's.
void ChooseOption(QWidget& form, const QString& caption) {
    // The caption has to match in full, mnemonic mark included: the dialog's "&Exact matches" is
    // not found as "Exact matches". The first radio button that fits wins.
    for (QRadioButton* radio : form.findChildren<QRadioButton*>())
        if (radio->text() == caption) {
            // A click, unlike setChecked, also emits clicked(), so handlers tied to the user's
            // action run as well.
            radio->click();
            return;
        }
    // A non-fatal failure, so the caller goes on to press the button that closes the dialog, and
    // the blocked command can return.
    ADD_FAILURE() << "no choice " << caption.toStdString();
}

// Each test gets a fresh program on the 300 records and drives it through the commands, buttons
// and menu items of the main form. It then checks the table, the criteria, the grid and the
// messages. A command that opens a dialog returns only when the dialog has closed, so the dialog's
// handler and the answers to messages are set up before the command is started. After it returns,
// the results can be read at once.
class DatabaseView : public testing::DatabaseProgramTest {
  protected:
    DatabaseView() {
        StartOn(Rows());
        Table().First();
    }
    // This body runs before the base class is torn down, so events still queued are delivered
    // while the form and the table exist.
    ~DatabaseView() override { QApplication::processEvents(); }

    // The records of the table the program starts on.
    static std::vector<testing::AddressRow> Rows() {
        std::vector<testing::AddressRow> rows;
        // For i = 7 the record is Last1007, First7, Org0, Ogdenville, IL, 60007. Starting at 1000
        // and 60000 keeps the number of digits constant, so sorting by LAST or by ZIP as text
        // gives the order in which the records were added. Row n of the grid is therefore record n
        // in either order.
        for (int i = 0; i < kRecords; ++i)
            rows.push_back({{"LAST", "Last" + std::to_string(1000 + i)},
                            {"FIRST", "First" + std::to_string(i)},
                            {"ORG", "Org" + std::to_string(i % 7)},
                            {"CITY", kCities[static_cast<std::size_t>(i) % 5]},
                            {"STATE", "IL"},
                            {"ZIP", std::to_string(60000 + i)}});
        return rows;
    }

    // The form hands out its filter object through a more general type, and the cast reaches the
    // class with Filter() and QuickFilter(). Being a cast to a reference, it throws std::bad_cast
    // if the form holds another kind of object, rather than yielding a null to trip over later.
    AddressFilterCriteria& Criteria() {
        return dynamic_cast<AddressFilterCriteria&>(*form->FilterObj());
    }
    AddressGridColumns& Columns() { return dynamic_cast<AddressGridColumns&>(*form->GridObj()); }
    QTableView& Grid() { return *Component<QTableView>(*form, "dbgMain"); }

    // For the tool buttons of the main window; ItemEnabled asks the same of the menu items, which
    // are separate objects and must be switched along with the buttons.
    bool Enabled(const char* name) { return Component<QToolButton>(*form, name)->isEnabled(); }
    bool ItemEnabled(const char* name) { return form->MenuAction(name)->isEnabled(); }

    // The values of a field over the records the table shows now.
    std::vector<std::string> Values(const char* field) {
        // Walks the real table in its current order and under its current filter, and leaves it at
        // the end. A test that cares about the current record has to read it before calling this
        // or Tagged().
        std::vector<std::string> values;
        tabledb::TLksTable& table = Table();
        for (table.First(); !table.Eof(); table.Next())
            values.push_back(table.FieldByName(field).AsString());
        return values;
    }
    // Only the exact value "T" counts as a tag. Each comparison adds 0 or 1.
    int Tagged() {
        int n = 0;
        for (const std::string& tag : Values("TAG")) n += tag == "T";
        return n;
    }

    // Opens the filter dialog with a criterion: CITY starts with "Spring"; `finish` then
    // closes it.
    void SetCityFilter(const std::function<void(QWidget&)>& finish) {
        // The criterion goes straight into the filter object while the dialog is up, not through
        // its input fields. It is set at that point and not earlier because the dialog's opening
        // may change the criteria, while `finish` then presses the button under test. Equal start
        // and end values make a range of one, and with partial comparison "Spring" takes in
        // "Springfield".
        OnNextModal([this, finish](QWidget& dialog) {
            addresses::TFilterObj& filter = Criteria().Filter();
            addresses::FilterCriterion& city = filter.Criterion(filter.IndexOfField("CITY"));
            city.StartValue = city.EndValue = "Spring";
            city.Active = true;
            finish(dialog);
        });
        form->RunCommand("SetFilterCMDClick");
    }

    // The fields in the order of the grid's columns, so an index into this list is also a column
    // number of the grid.
    std::vector<std::string> ColumnFields() {
        const addresses::TGridColumns& columns = Columns().Columns();
        std::vector<std::string> fields;
        fields.reserve(columns.size());
        for (const addresses::TGridColumn& column : columns) fields.push_back(column.FieldName);
        return fields;
    }
};

// --- Filters ---------------------------------------------------------------------------

TEST_F(DatabaseView, SettingAFilterSwapsTheButtonsAndCancellingSwapsThemBack) {
    EXPECT_TRUE(Enabled("SetFilterCMD"));
    EXPECT_FALSE(Enabled("EditFilterCMD"));
    EXPECT_FALSE(Enabled("CancelFilterCMD"));

    SetCityFilter([](QWidget& dialog) { Click(dialog, "ApplyCMD"); });
    EXPECT_TRUE(Table().Filtered());
    // 300 records over five cities leave 60. RecordCount() follows the filter, and the loop below
    // checks that the right 60 were kept.
    EXPECT_EQ(Table().RecordCount(), kRecords / 5);
    for (const std::string& city : Values("CITY")) EXPECT_EQ(city, "Springfield");
    EXPECT_FALSE(Enabled("SetFilterCMD"));
    EXPECT_FALSE(ItemEnabled("SetNewFilter1"));
    for (const char* name : {"EditFilterCMD", "CancelFilterCMD", "QuickFilterCMD"})
        EXPECT_TRUE(Enabled(name)) << name;
    for (const char* name : {"EditCurrentFilter1", "CancelCurrentFilter1", "QuickFilter1"})
        EXPECT_TRUE(ItemEnabled(name)) << name;
    // The full filter and the quick filter are told apart by this flag; applying the full one must
    // not raise it.
    EXPECT_FALSE(G().QuickFilterActive);

    Component<QToolButton>(*form, "CancelFilterCMD")->click();
    EXPECT_FALSE(Table().Filtered());
    EXPECT_EQ(Table().RecordCount(), kRecords);
    // Cancelling clears the criteria too, not just the table's filtering, so the next filter
    // starts from nothing.
    EXPECT_TRUE(Criteria().Filter().IsEmpty());
    EXPECT_TRUE(Enabled("SetFilterCMD"));
    EXPECT_TRUE(ItemEnabled("SetNewFilter1"));
    for (const char* name : {"EditFilterCMD", "CancelFilterCMD"}) EXPECT_FALSE(Enabled(name));
    EXPECT_TRUE(Enabled("QuickFilterCMD"));
}

TEST_F(DatabaseView, ApplyingWithoutACriterionSaysSoAndLeavesTheTableUnfiltered) {
    // Queued first, since the message comes up while the click on the tool button is still
    // running.
    dialogs.Answer("OK");
    OnNextModal([](QWidget& dialog) { Click(dialog, "ApplyCMD"); });
    Component<QToolButton>(*form, "SetFilterCMD")->click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"No Filter criteria set."});
    EXPECT_FALSE(Table().Filtered());
    EXPECT_TRUE(Enabled("SetFilterCMD"));
}

TEST_F(DatabaseView, EditingAFilterStartsUnfilteredAndCancellingTheDialogResetsIt) {
    SetCityFilter([](QWidget& dialog) { Click(dialog, "ApplyCMD"); });
    ASSERT_TRUE(Table().Filtered());
    // The expectation inside the handler runs while the dialog is open. That is the only moment
    // that shows the filter being lifted for the editing, as the table is unfiltered after the
    // Cancel in any case.
    OnNextModal([this](QWidget& dialog) {
        // The dialog edits the criteria over the whole table.
        EXPECT_FALSE(Table().Filtered());
        Click(dialog, "CancelCMD");
    });
    form->MenuAction("EditCurrentFilter1")->trigger();
    EXPECT_FALSE(Table().Filtered());
    EXPECT_TRUE(Criteria().Filter().IsEmpty());
    EXPECT_TRUE(Enabled("SetFilterCMD"));
}

TEST_F(DatabaseView, TheDialogsChoicesBecomeTheTablesOptionsAndTheMatchSetting) {
    SetCityFilter([](QWidget& dialog) {
        ChooseOption(dialog, "Can match any one comparison");
        Component<QCheckBox>(dialog, "cbCaseSensitive")->setChecked(true);
        ChooseOption(dialog, "&Exact matches");
        Click(dialog, "ApplyCMD");
    });
    // Only the options are checked here, not which records remain. Ticking case sensitivity takes
    // CaseInsensitive out of the set, and exact matching puts NoPartialCompare in. The any-one
    // choice travels further: to the filter, to the global setting and to the ini file, where it
    // is written as 0.
    const dataset::FilterOptions options = Table().FilterOptions();
    EXPECT_FALSE(options.Contains(dataset::FilterOption::CaseInsensitive));
    EXPECT_TRUE(options.Contains(dataset::FilterOption::NoPartialCompare));
    EXPECT_FALSE(Criteria().Filter().MatchAll());
    EXPECT_FALSE(G().MatchAllWhenFiltering);
    EXPECT_NE(lks::testing::ReadText(Ini()).find("Match All When Filtering=0"), std::string::npos);
}

TEST_F(DatabaseView, TaggingTheResultRemovesOldTagsOnYesAndTagsExactlyTheMatches) {
    // Three records that do not match carry a tag.
    tabledb::TLksTable& table = Table();
    // The Next() at the head of the loop skips the first record, a Springfield one. The tags land
    // on the second to fourth records, in Shelbyville, Ogdenville and North Haverbrook, and none
    // of these match the filter.
    table.First();
    for (int i = 0; i < 3; ++i) {
        table.Next();
        table.Edit();
        table.FieldByName("TAG").SetAsString("T");
        table.Post();
    }
    ASSERT_EQ(Tagged(), 3);
    dialogs.Answer("Yes");
    SetCityFilter([](QWidget& dialog) { Click(dialog, "TagCMD"); });
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Do you want to remove all existing tags first?\r\n"});
    EXPECT_FALSE(Table().Filtered());
    EXPECT_TRUE(Criteria().Filter().IsEmpty());
    EXPECT_TRUE(Enabled("SetFilterCMD"));
    // Had the three old tags survived, the count would be 63 instead of 60.
    EXPECT_EQ(Tagged(), kRecords / 5);
    const std::vector<std::string> tags = Values("TAG");
    const std::vector<std::string> cities = Values("CITY");
    // Both lists come from a walk over the same unfiltered table in the same order, so equal
    // positions mean the same record. Comparing the two conditions catches a missing tag as well
    // as a tag too many.
    for (std::size_t i = 0; i < tags.size(); ++i)
        EXPECT_EQ(tags[i] == "T", cities[i] == "Springfield") << i;
    EXPECT_FALSE(form->WalkRunning());
}

TEST_F(DatabaseView, TaggingWithoutACriterionSaysSo) {
    dialogs.Answer("OK");
    OnNextModal([](QWidget& dialog) { Click(dialog, "TagCMD"); });
    form->RunCommand("SetFilterCMDClick");
    EXPECT_EQ(Messages(), std::vector<std::string>{"No Filter criteria set."});
    EXPECT_EQ(Tagged(), 0);
}

// Runs the quick filter on CITY with the values, "Field includes value" and the inclusion.
void QuickFilterOnCity(TMainForm& form, const QString& value, const QString& inclusion) {
    OnNextModal([value, inclusion](QWidget& dialog) {
        const auto fields = addresses::QuickFilterFields();
        // The ids of the radio buttons follow the order of QuickFilterFields(), so the position of
        // CITY in that list is the id of its button. CITY must be in the list: for an unknown id
        // the button group returns null.
        const int city = static_cast<int>(
            std::find(fields.begin(), fields.end(), std::string_view("CITY")) - fields.begin());
        auto* group = Component<QWidget>(dialog, "rgFields")->findChild<QButtonGroup*>();
        group->button(city)->click();
        Component<QLineEdit>(dialog, "Edit1")->setText(value);
        ChooseOption(dialog, "Field includes value");
        ChooseOption(dialog, inclusion);
        Click(dialog, "SearchCMD");
    });
    form.RunCommand("QuickFilterCMDClick");
}

// The quick filter remembers the order in force when it starts, here ZIP, and cancelling returns
// to it. "ville" occurs in two of the five cities, so excluding it hides 120 records and leaves
// 180.
TEST_F(DatabaseView, AnExcludingQuickFilterHidesTheMatchesAndCancelRestoresTheIndex) {
    Module().AddDbi().SelectIndex("ZIP");
    QuickFilterOnCity(*form, "ville", "Exclude");
    EXPECT_TRUE(G().QuickFilterActive);
    EXPECT_TRUE(Table().Filtered());
    EXPECT_EQ(Table().RecordCount(), kRecords * 3 / 5);
    for (const std::string& city : Values("CITY"))
        EXPECT_EQ(city.find("ville"), std::string::npos) << city;
    EXPECT_FALSE(Enabled("SetFilterCMD"));
    EXPECT_TRUE(Enabled("CancelFilterCMD"));
    const addresses::TQuickFilterObj& quick = Criteria().QuickFilter();
    EXPECT_TRUE(quick.Exclude());

    // Sorting otherwise meanwhile does not change where Cancel goes back to.
    Module().AddDbi().SelectIndex("LAST");
    form->MenuAction("CancelCurrentFilter1")->trigger();
    EXPECT_FALSE(Table().Filtered());
    EXPECT_EQ(Table().IndexName(), "ZIP");
    EXPECT_EQ(Table().RecordCount(), kRecords);
    // The quick-filter flag stays as it was.
    EXPECT_TRUE(G().QuickFilterActive);
}

// After a quick filter and a sort inside it, cancelling goes back to the order saved by the
// quick filter, and the grid's highlighted title follows it.
TEST_F(DatabaseView, CancellingAFilterHighlightsTheTitleOfTheOrderItGoesBackTo) {
    Module().AddDbi().SelectIndex("ZIP");
    QuickFilterOnCity(*form, "City", "Include");
    const std::vector<std::string> fields = ColumnFields();
    // Turns a field name into its column number, which is what both the header's signal and
    // Highlighted() work with.
    const auto column = [&](const char* field) {
        return static_cast<int>(std::find(fields.begin(), fields.end(), field) - fields.begin());
    };
    auto* header = static_cast<GridTitleHeader*>(Grid().horizontalHeader());
    // Emitting the signal has the effect of a click on the title without needing its position on
    // the screen. The sort it causes happens inside the quick filter, after ZIP was saved.
    emit header->sectionClicked(column("CITY"));
    ASSERT_EQ(Table().IndexName(), "CITY");
    ASSERT_EQ(header->Highlighted(), column("CITY"));

    form->MenuAction("CancelCurrentFilter1")->trigger();
    EXPECT_EQ(Table().IndexName(), "ZIP");
    EXPECT_EQ(header->Highlighted(), column("ZIP"));
}

TEST_F(DatabaseView, AnIncludingQuickFilterKeepsOnlyTheMatches) {
    QuickFilterOnCity(*form, "City", "Include");
    EXPECT_EQ(Table().RecordCount(), kRecords / 5);
    for (const std::string& city : Values("CITY")) EXPECT_EQ(city, "Capital City");
}

// Starting a quick filter drops the full filter that was in force, even if its dialog is then
// cancelled, and the flag still goes up. The buttons must therefore go by the table and not by the
// flag: following the flag would offer to cancel a filter that is not there.
TEST_F(DatabaseView, AQuickFilterLeftWithoutSearchingLeavesTheTableUnfiltered) {
    SetCityFilter([](QWidget& dialog) { Click(dialog, "ApplyCMD"); });
    ASSERT_TRUE(Table().Filtered());
    OnNextModal([](QWidget& dialog) { Click(dialog, "CancelCMD"); });
    Component<QToolButton>(*form, "QuickFilterCMD")->click();
    EXPECT_FALSE(Table().Filtered());
    EXPECT_TRUE(G().QuickFilterActive);
    EXPECT_EQ(Table().RecordCount(), kRecords);
    // The buttons follow the table, which the command left unfiltered.
    EXPECT_TRUE(Enabled("SetFilterCMD"));
    EXPECT_FALSE(Enabled("CancelFilterCMD"));
}

// A full filter by itself saves no order to go back to. Cancelling it therefore gives up the ZIP
// order chosen before and selects the default one, unlike the cancelling of a quick filter.
TEST_F(DatabaseView, CancellingAFullFilterWithoutAQuickFilterSelectsTheDefaultOrder) {
    Module().AddDbi().SelectIndex("ZIP");
    SetCityFilter([](QWidget& dialog) { Click(dialog, "ApplyCMD"); });
    form->RunCommand("CancelFilterCMDClick");
    EXPECT_EQ(Table().IndexName(), "");
    EXPECT_FALSE(Table().Filtered());
}

// --- The grid's columns ----------------------------------------------------------------

TEST_F(DatabaseView, TheGridShowsTheDefaultColumnsWithTheirCaptionsAndWidths) {
    EXPECT_EQ(ColumnFields(), (std::vector<std::string>{"TAG", "LAST", "FIRST", "ORG", "ADDRESS1",
                                                        "CITY", "STATE", "ZIP"}));
    QAbstractItemModel& model = *Grid().model();
    ASSERT_EQ(model.columnCount(), 8);
    // Caption and width are held twice, in the column list and in the model and view. The two must
    // agree for every column.
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString().toStdString(),
                  Columns().Column(c).Caption);
        EXPECT_EQ(Grid().columnWidth(c), Columns().Column(c).Width);
    }
    EXPECT_EQ(model.rowCount(), kRecords);
    EXPECT_EQ(model.data(model.index(0, 5)).toString().toStdString(), kCities[0]);
}

// The titles are drawn in bold: the built-in widths leave room for each whole.
TEST_F(DatabaseView, TheBuiltInWidthsShowEachBoldTitleWhole) {
    QTableView& grid = Grid();
    QFont bold = grid.horizontalHeader()->font();
    bold.setBold(true);
    // Measured with the bold variant of the header's own font, because bold text runs wider than
    // the plain text. The 8 pixels stand for space around the title.
    const QFontMetrics metrics(bold);
    for (int c = 0; c < grid.model()->columnCount(); ++c) {
        const QString title = grid.model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(grid.columnWidth(c), metrics.horizontalAdvance(title) + 8) << title.toStdString();
    }
}

// The point is relative to the grid's viewport, so the mouse events have to be sent to the
// viewport and not to the grid itself.
QPoint CellCentre(QTableView& grid, int row, int column) {
    return grid.visualRect(grid.model()->index(row, column)).center();
}

TEST_F(DatabaseView, ARightClickOnACellNamesItsColumnInTheColumnItems) {
    G().CurrentAddress = {"Ann Smith", "1 Main St"};
    // The column items follow the grid's current column, here not TAG.
    Grid().setCurrentIndex(Grid().model()->index(0, 2));
    // The click goes to column 3, ORG, while column 2 is current. The items naming ORG show that
    // the click moved the current column before the menu took its texts. The items ending in 1
    // belong to the other menu and are updated by the same click, without the mnemonic marks.
    QTest::mouseClick(Grid().viewport(), Qt::RightButton, Qt::NoModifier, CellCentre(Grid(), 2, 3));
    QMenu* popup = Component<QMenu>(*form, "popupColumn");
    EXPECT_TRUE(popup->isVisible());
    const QString org = "\"" + QString::fromStdString(Columns().Column(3).Caption) + "\"";
    auto text = [this](const char* name) { return form->findChild<QAction*>(name)->text(); };
    EXPECT_EQ(text("ChangeFieldforthisColumn2"), "&Change Field For Column " + org);
    EXPECT_EQ(text("InsertFieldBeforethisColumn2"), "&Insert Field Before Column " + org);
    EXPECT_EQ(text("DeletethisColumn2"), "&Delete Column " + org);
    EXPECT_EQ(text("EditGridCaption2"), "&Edit Grid Caption " + org);
    EXPECT_EQ(text("ChangeFieldforthisColumn1"), "Change Field For Column " + org);
    EXPECT_EQ(text("DeletethisColumn1"), "Delete Column " + org);
    EXPECT_EQ(text("PrintEnvelopeForCurrentRecord3"), "Print &Envelope for: Ann Smith");
    EXPECT_EQ(text("CurrentAddresstoAddressBook3"), "&Save to Address Book (Ann Smith)");
    EXPECT_EQ(text("CurrentAddresstoClipboard3"), "Current Address to Clipboard (Ann Smith)");
    EXPECT_EQ(text("DialCurrentRecord3"), "Dial Phone for: Ann Smith");
    popup->hide();
}

TEST_F(DatabaseView, ARightClickOnTheTitlesOrBelowTheRowsOpensNoMenu) {
    QHeaderView* titles = Grid().horizontalHeader();
    // Lands 5 pixels inside the title of column 3, at half its height. The header has a viewport
    // of its own, so the click does not pass through that of the cells.
    QTest::mouseClick(titles->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(titles->sectionViewportPosition(3) + 5, titles->height() / 2));
    EXPECT_FALSE(Component<QMenu>(*form, "popupColumn")->isVisible());
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(DatabaseView, ShiftCtrlAltRightClickReportsADivisionByZeroAndOpensNothing) {
    dialogs.Answer("No");  // the report is not sent
    // Really holds the three keys during the click, so that code asking for the keyboard state
    // sees them too. The check after it makes sure they are released, or later clicks in this
    // process would count as modified.
    lks::testing::ClickHolding(Grid().viewport(), Qt::RightButton,
                               Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
                               CellCentre(Grid(), 1, 2));
    EXPECT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
    // The program's error log takes it, as it takes any fault of a command.
    ASSERT_EQ(Messages().size(), 1u);
    // rfind with position 0 can match only at the very start, so this tests how the message begins
    // and leaves its remaining text open.
    EXPECT_EQ(Messages()[0].rfind("An error has occured.\r\n\r\nDivision by zero\r\n", 0), 0u)
        << Messages()[0];
    const std::string log = lks::testing::ReadText(scratch.path() / "state" / "errorlog.log");
    EXPECT_NE(log.find("Division by zero"), std::string::npos) << log;
    EXPECT_FALSE(Component<QMenu>(*form, "popupColumn")->isVisible());
}

TEST_F(DatabaseView, TheColumnItemsHideWhileTheTagColumnIsCurrent) {
    Grid().setCurrentIndex(Grid().model()->index(0, 0));
    // Brings the column items of the main menu up to date with the grid's current column. The
    // tests run it after moving the current cell and before a command on a column. The popup menu
    // updates its own items when it is shown, so it is opened for its half of the check.
    form->RunCommand("GridConfiguration1Click");
    for (const char* name : {"ChangeFieldforthisColumn1", "InsertFieldBeforethisColumn1",
                             "DeletethisColumn1", "EditGridCaption1"})
        EXPECT_FALSE(form->findChild<QAction*>(name)->isVisible()) << name;
    Component<QMenu>(*form, "popupColumn")->popup(QPoint(10, 10));
    for (const char* name : {"ChangeFieldforthisColumn2", "InsertFieldBeforethisColumn2",
                             "DeletethisColumn2", "EditGridCaption2"})
        EXPECT_FALSE(form->findChild<QAction*>(name)->isVisible()) << name;
    Component<QMenu>(*form, "popupColumn")->hide();

    Grid().setCurrentIndex(Grid().model()->index(0, 1));
    form->RunCommand("GridConfiguration1Click");
    EXPECT_EQ(form->MenuAction("DeletethisColumn1")->text(),
              "Delete Column \"" + QString::fromStdString(Columns().Column(1).Caption) + "\"");
    EXPECT_TRUE(form->MenuAction("DeletethisColumn1")->isVisible());
}

TEST_F(DatabaseView, DeletingTheTagColumnNeedsAYesOtherColumnsGoAtOnce) {
    Grid().setCurrentIndex(Grid().model()->index(0, 0));
    form->RunCommand("GridConfiguration1Click");
    dialogs.Answer("No");
    form->RunCommand("DeletethisColumn1Click");
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "If you delete the TAG column, it will make it more difficult to tag and untag "
              "addresses.\r\nYou will have to use the menus or the Ctrl+Space key "
              "combination.\r\n \r\nDelete the TAG column?");
    EXPECT_EQ(dialogs.Messages()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(ColumnFields().front(), "TAG");
    // TAG is still current after the No, so the command can be repeated without choosing the
    // column again.
    dialogs.Answer("Yes");
    form->RunCommand("DeletethisColumn1Click");
    EXPECT_EQ(ColumnFields().front(), "LAST");

    // With TAG gone the columns have moved up by one: index 2 is now ORG, formerly 3. The message
    // count at the end stays at two, which shows that ORG went without a question.
    Grid().setCurrentIndex(Grid().model()->index(0, 2));
    form->RunCommand("GridConfiguration1Click");
    form->RunCommand("DeletethisColumn1Click");
    EXPECT_EQ(ColumnFields(),
              (std::vector<std::string>{"LAST", "FIRST", "ADDRESS1", "CITY", "STATE", "ZIP"}));
    EXPECT_EQ(Grid().model()->columnCount(), 6);
    EXPECT_EQ(dialogs.Messages().size(), 2u);
}

// Picks `caption` in the field chooser and accepts; the chooser's label goes to `label`.
void PickField(const QString& caption, QString* label) {
    // The label is written through the pointer while the command is still running, so the caller's
    // string must live until that command returns.
    OnNextModal([caption, label](QWidget& chooser) {
        *label = Component<QLabel>(chooser, "Label1")->text();
        auto* list = Component<QListWidget>(chooser, "lbFields");
        const auto found = list->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.first());
        Click(chooser, "AcceptCMD");
    });
}

TEST_F(DatabaseView, TheFieldChooserChangesOrInsertsAColumn) {
    const std::string org = Columns().Column(3).Caption;
    // The chooser lists captions and not field names, so the caption is looked up by field first.
    // Columns().Table() also knows fields the grid does not show at the moment, such as PHONE1 and
    // COUNTRY.
    const QString phone = QString::fromStdString(
        Columns().Table().Column(Columns().Table().IndexOfFieldName("PHONE1")).Caption);
    Grid().setCurrentIndex(Grid().model()->index(0, 3));
    form->RunCommand("GridConfiguration1Click");
    QString label;
    PickField(phone, &label);
    form->RunCommand("ChangeFieldforthisColumn1Click");
    EXPECT_EQ(label.toStdString(), "Select a field to replace \"" + org + "\"");
    EXPECT_EQ(ColumnFields()[3], "PHONE1");
    EXPECT_EQ(Grid().model()->headerData(3, Qt::Horizontal).toString(), phone);

    PickField(QString::fromStdString(
                  Columns().Table().Column(Columns().Table().IndexOfFieldName("COUNTRY")).Caption),
              &label);
    // Column 3, by now PHONE1, is still the current one. COUNTRY takes its place at index 3 and
    // PHONE1 moves on to 4.
    form->RunCommand("InsertFieldBeforethisColumn1Click");
    EXPECT_EQ(label.toStdString(),
              "Select a field to insert before \" " + phone.toStdString() + " \"");
    EXPECT_EQ(ColumnFields(), (std::vector<std::string>{"TAG", "LAST", "FIRST", "COUNTRY", "PHONE1",
                                                        "ADDRESS1", "CITY", "STATE", "ZIP"}));

    // Cancelled, the chooser changes nothing.
    OnNextModal([](QWidget& chooser) { Click(chooser, "CancelCMD"); });
    form->RunCommand("ChangeFieldforthisColumn1Click");
    EXPECT_EQ(ColumnFields()[3], "COUNTRY");
}

// A long table: the built-in widths come from its first rows, so that the program does not
// read far into a large table before its window shows.
class LongTableView : public testing::DatabaseProgramTest {};

TEST_F(LongTableView, TheBuiltInWidthsFitTheFirstRowsNotTheWholeTable) {
    const std::string nearTheTop = "Northern Office Supply";
    const std::string farDown(50, 'W');
    std::vector<testing::AddressRow> rows;
    // The second record holds a text of ordinary length and the 251st a very wide one. A width
    // that takes in the first but not the second proves that the measuring stopped before record
    // 251.
    for (int i = 0; i < 300; ++i)
        rows.push_back({{"LAST", "Last" + std::to_string(1000 + i)},
                        {"ORG", i == 1     ? nearTheTop
                                : i == 250 ? farDown
                                           : "Org"}});
    StartOn(rows);
    QTableView& grid = *Component<QTableView>(*form, "dbgMain");
    int org = -1;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (grid.model()->headerData(c, Qt::Horizontal).toString() == "ORG") org = c;
    ASSERT_GE(org, 0);
    const QFontMetrics metrics(grid.font());
    EXPECT_GE(grid.columnWidth(org), metrics.horizontalAdvance(QString::fromStdString(nearTheTop)));
    EXPECT_LT(grid.columnWidth(org), metrics.horizontalAdvance(QString::fromStdString(farDown)));
}

TEST_F(DatabaseView, ASavedGridSetupLoadsBackAsItWas) {
    Grid().setCurrentIndex(Grid().model()->index(0, 4));
    form->RunCommand("GridConfiguration1Click");
    form->RunCommand("DeletethisColumn1Click");
    Grid().setColumnWidth(2, 77);
    const addresses::TGridColumns saved = Columns().Columns();
    // The width was set on the view. Finding it in the column list shows that resizing a column is
    // carried back there, and that list is what gets saved.
    ASSERT_EQ(saved[2].Width, 77);

    InputSeen input;
    AnswerInputForm(true, "Wide", &input);
    form->RunCommand("SavethisGridSetup1Click");
    const fs::path file = fs::path(G().ConfigDir) / "Wide.gri";
    ASSERT_TRUE(fs::exists(file));
    // Eight bytes for each column and nothing besides: seven columns are left after the deletion,
    // so 56 bytes.
    EXPECT_EQ(fs::file_size(file), 8 * saved.size());
    EXPECT_EQ(input.label, "Enter a name for the Grid Column Setup ");

    // Puts the eight default columns back first. Otherwise the load would find the grid already as
    // saved and prove nothing.
    form->RunCommand("RestoreDefaultColumns1Click");
    ASSERT_EQ(Columns().ColumnCount(), 8);
    OnNextModal([&file](QWidget& dialog) {
        auto& chooser = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(chooser.windowTitle(), "Select Grid Setup");
        EXPECT_EQ(chooser.directory().absolutePath().toStdString() + "/",
                  fs::path(file).parent_path().string() + "/");
        chooser.selectFile(QString::fromStdString(file.string()));
        // accept() is protected in QFileDialog, so it is called by name as a slot.
        QMetaObject::invokeMethod(&chooser, "accept");
    });
    form->RunCommand("LoadNewGridSetup1Click");
    // The file keeps fields and widths; the title colours follow the sort.
    ASSERT_EQ(Columns().ColumnCount(), static_cast<int>(saved.size()));
    for (int i = 0; i < Columns().ColumnCount(); ++i) {
        const addresses::TGridColumn& loaded = Columns().Column(i);
        const addresses::TGridColumn& kept = saved[static_cast<std::size_t>(i)];
        EXPECT_EQ(loaded.FieldName, kept.FieldName);
        EXPECT_EQ(loaded.Width, kept.Width);
        EXPECT_EQ(loaded.Caption, kept.Caption);
    }
    EXPECT_EQ(Grid().columnWidth(2), 77);
    EXPECT_EQ(Table().IndexName(), "LAST");
}

TEST_F(DatabaseView, SavingOverAnExistingSetupAsksFirst) {
    const fs::path file = fs::path(G().ConfigDir) / "Mine.gri";
    // Three bytes of plain text, no valid setup. They make it easy to see whether the file was
    // left alone after the No or written anew after the Yes, when it holds 64 bytes for eight
    // columns.
    lks::testing::WriteText(file, "old");
    AnswerInputForm(true, "Mine");
    dialogs.Answer("No");
    form->RunCommand("SavethisGridSetup1Click");
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              file.string() + " already exists.\r\nDo you want to overwrite?\r\n");
    EXPECT_EQ(lks::testing::ReadText(file), "old");

    AnswerInputForm(true, "Mine");
    dialogs.Answer("Yes");
    form->RunCommand("SavethisGridSetup1Click");
    EXPECT_EQ(fs::file_size(file), 8u * 8u);
}

TEST_F(DatabaseView, ALongGridCaptionShowsWholeWhileTheFieldNamesKeepTwentyCharacters) {
    Grid().setCurrentIndex(Grid().model()->index(0, 5));
    form->RunCommand("GridConfiguration1Click");
    const std::string city = Columns().Column(5).Caption;
    // Thirty characters. The field names keep the first twenty, "TownOrVillageOrCityO", while the
    // grid's column keeps all of them.
    const std::string name = "TownOrVillageOrCityOfResidence";
    InputSeen input;
    AnswerInputForm(true, QString::fromStdString(name), &input);
    form->RunCommand("EditGridCaption1Click");
    EXPECT_EQ(input.label.toStdString(), "Enter a name for the Edit Grid Title \" " + city + " \"");
    EXPECT_EQ(input.start.toStdString(), city);
    EXPECT_EQ(Grid().model()->headerData(5, Qt::Horizontal).toString().toStdString(), name);
    addresses::TFldObj& names = *Module().FieldNames();
    EXPECT_EQ(names.Entry(names.IndexOfFieldName("CITY")).ShortName, name.substr(0, 20));
    // The field names file has it too.
    addresses::TFldObj reread(dialogs);
    // A second object read from the folder knows only what is on disk, so this checks the file and
    // not the names held in memory.
    reread.Load(G().ConfigDir);
    EXPECT_EQ(reread.Entry(reread.IndexOfFieldName("CITY")).ShortName, name.substr(0, 20));

    // Takes the captions from the field names again, and those hold only the shortened form. So
    // the grid, whole until now, shows twenty characters.
    Columns().ReloadCaptions();
    EXPECT_EQ(Grid().model()->headerData(5, Qt::Horizontal).toString().toStdString(),
              name.substr(0, 20));

    form->RunCommand("RestoreDefaultGridCaptions1Click");
    EXPECT_EQ(Grid().model()->headerData(5, Qt::Horizontal).toString().toStdString(), city);
    reread.Load(G().ConfigDir);
    EXPECT_EQ(reread.Entry(reread.IndexOfFieldName("CITY")).ShortName, city);
}

TEST_F(DatabaseView, AGridCaptionGivenWithANewFieldNameShowsInTheGridAndStaysWithItsLayout) {
    int last = -1;
    for (int i = 0; i < Columns().ColumnCount(); ++i)
        if (Columns().Column(i).FieldName == "LAST") last = i;
    ASSERT_GE(last, 0);
    // Asks the model anew at each call, so the same lambda serves before the change, after it and
    // after the layout is read back.
    const auto title = [&] {
        return Grid().model()->headerData(last, Qt::Horizontal).toString().toStdString();
    };
    ASSERT_EQ(title(), "LAST");

    // Options, Customize Field Names: "Last Name" becomes "Surname", its grid caption SURNAME.
    testing::OnModal<QDialog>([&](QDialog& fields) {
        ASSERT_EQ(fields.objectName(), "FieldsForm");
        Component<QListWidget>(fields, "lbFields")->setCurrentRow(0);
        int asked = 0;
        const std::function<void(TInputDlgForm&)> caption = [&](TInputDlgForm& input) {
            ++asked;
            input.Edit1->setText("SURNAME");
            input.BitBtn1->click();
        };
        // Two input windows follow one another. The handler for the second is set up inside the
        // handler of the first, before its button is pressed, so that each window meets the
        // handler meant for it. Both have run by the time the click on EditCMD returns, which is
        // why the count can be checked directly after it.
        testing::OnModal<TInputDlgForm>([&](TInputDlgForm& input) {
            ++asked;
            input.Edit1->setText("Surname");
            testing::OnModal<TInputDlgForm>(caption);
            input.BitBtn1->click();
        });
        dialogs.Answer("Yes");
        Click(fields, "EditCMD");
        EXPECT_EQ(asked, 2);
        Click(fields, "CloseCMD");
    });
    form->RunCommand("CustomizeFieldNames1Click");

    EXPECT_EQ(title(), "SURNAME");
    // The grid's saved layout has it: the grid read back from it shows it too.
    ASSERT_TRUE(Columns().LoadLayout());
    EXPECT_EQ(title(), "SURNAME");
}

TEST_F(DatabaseView, TheGridKeepsShowingTheCurrentAddressWhenItsColumnsChange) {
    // Making a cell current also moves the table to that record: row 4 is Last1004.
    Grid().setCurrentIndex(Grid().model()->index(4, 2));
    ASSERT_EQ(Table().FieldByName("LAST").AsString(), "Last1004");
    for (const char* command :
         {"RestoreDefaultGridCaptions1Click", "RestoreDefaultColumns1Click"}) {
        form->RunCommand(command);
        // A view loses its current cell and its selection when its model is reset. All three have
        // to hold after each command: the current row, the marked row and the table's own record.
        EXPECT_EQ(Grid().currentIndex().row(), 4) << command;
        EXPECT_TRUE(Grid().selectionModel()->isRowSelected(4, {})) << command;
        EXPECT_EQ(Table().FieldByName("LAST").AsString(), "Last1004") << command;
    }
}

TEST_F(DatabaseView, UnfrozenTitlesMoveTheirColumns) {
    QHeaderView* titles = Grid().horizontalHeader();
    // Frozen titles can be clicked, which sorts, but not dragged. Unfrozen ones are the reverse,
    // so one press of the mouse does not mean two things. The items in the two menus show the same
    // state, and either one switches it.
    EXPECT_TRUE(form->MenuAction("FreezeColumnLocations1")->isChecked());
    EXPECT_FALSE(titles->sectionsMovable());
    EXPECT_TRUE(titles->sectionsClickable());

    form->MenuAction("FreezeColumnLocations1")->trigger();
    EXPECT_FALSE(form->MenuAction("FreezeColumnLocations1")->isChecked());
    EXPECT_FALSE(form->findChild<QAction*>("FreezeColumnLocations2")->isChecked());
    EXPECT_TRUE(titles->sectionsMovable());
    EXPECT_FALSE(titles->sectionsClickable());

    // Moves CITY from place 5 to place 1; LAST to ADDRESS1 each shift one to the right. The events
    // are processed before the check so that work queued by the move is done.
    titles->moveSection(5, 1);
    QApplication::processEvents();
    EXPECT_EQ(ColumnFields(), (std::vector<std::string>{"TAG", "CITY", "LAST", "FIRST", "ORG",
                                                        "ADDRESS1", "STATE", "ZIP"}));
    EXPECT_EQ(Grid().model()->headerData(1, Qt::Horizontal).toString().toStdString(),
              Columns().Column(1).Caption);
    // The move has been taken over into the column list, and the header's own rearrangement is
    // undone. If the header kept it as well, the columns would appear moved twice.
    EXPECT_EQ(titles->logicalIndex(1), 1);

    form->findChild<QAction*>("FreezeColumnLocations2")->trigger();
    EXPECT_TRUE(form->MenuAction("FreezeColumnLocations1")->isChecked());
    EXPECT_FALSE(titles->sectionsMovable());
}

TEST_F(DatabaseView, PrintingTheGridCopiesItsColumnsAndEveryRow) {
    // The window with the copy is not modal: the command returns while it is still open, so no
    // handler is set up beforehand.
    form->RunCommand("PrintGrid1Click");
    auto* printing = form->findChild<QDialog*>();
    QTableWidget* copy = nullptr;
    // The form may own other dialogs, hidden ones among them. The right one is the visible dialog
    // that contains a table widget, and it replaces the first guess made above.
    for (QDialog* dialog : form->findChildren<QDialog*>()) {
        if (!dialog->isVisible()) continue;
        copy = dialog->findChild<QTableWidget*>();
        if (copy != nullptr) {
            printing = dialog;
            break;
        }
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->columnCount(), 8);
    // Every record is copied, not just the rows in view on the screen.
    EXPECT_EQ(copy->rowCount(), kRecords);
    EXPECT_EQ(copy->horizontalHeaderItem(5)->text().toStdString(), Columns().Column(5).Caption);
    EXPECT_EQ(copy->item(0, 5)->text().toStdString(), kCities[0]);
    printing->close();
}

}  // namespace
}  // namespace lks::shell
