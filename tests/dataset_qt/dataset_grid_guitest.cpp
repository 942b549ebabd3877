/*
 * Tests real Qt widgets over a dataset held in memory. One fixture puts a table model and a view
 * over a few return addresses; the other binds a line edit, a combo box and a date edit to the
 * fields of one record. In both, a TDataSource stands between the dataset and the widgets, and the
 * tests change one side and check the other. The QApplication has to exist before a widget is
 * made, and whatever was built on the dataset is released before it.
 */
#include "addresses/mem_dataset.h"
#include "dataset/qt/data_widget_binder.h"
#include "dataset/qt/dataset_table_model.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

namespace lks::dataset {
namespace {

using addresses::TMemDataSet;

// Gives the one application object of the process: an instance that already exists is used,
// otherwise the first call makes one. The argument data is static because QApplication refers to
// it for as long as it lives.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "dataset_grid_guitest";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process, as Qt's own statics expect.
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

// Return addresses: DESCRIPT and LINE1 to LINE3.
std::unique_ptr<TMemDataSet> ReturnAddresses() {
    auto ds = std::make_unique<TMemDataSet>();
    ds->FieldsDefinition().Add("DESCRIPT", FieldType::String, 50);
    for (int i = 1; i <= 3; ++i)
        ds->FieldsDefinition().Add("LINE" + std::to_string(i), FieldType::String, 50);
    ds->Open();
    const char* rows[][4] = {{"Home", "Ann Lee", "1 Elm St", "Springfield"},
                             {"Office", "Lee & Co", "9 Main St", "Shelbyville"},
                             {"Cabin", "Ann Lee", "Lake Rd", "Ogdenville"}};
    for (const auto& row : rows)
        ds->AppendRecord({Variant(row[0]), Variant(row[1]), Variant(row[2]), Variant(row[3])});
    // The tests count on starting at record 1, "Home", whichever record the appending left
    // current.
    ds->First();
    return ds;
}

class DataSetGrid : public ::testing::Test {
  protected:
    void SetUp() override {
        Application();
        ds = ReturnAddresses();
        source = std::make_unique<TDataSource>(ds.get());
        model = std::make_unique<DataSetTableModel>(*source);
        view = std::make_unique<QTableView>();
        view->setModel(model.get());
        view->resize(640, 240);
        view->show();
    }
    // Releases in the reverse order of SetUp, because each object was built on the one made before
    // it.
    void TearDown() override {
        view.reset();
        model.reset();
        source.reset();
        ds.reset();
    }
    // Asks the model, not the view, so nothing has to be painted first. A cell without a value
    // gives "", since an invalid QVariant converts to an empty string.
    QString Cell(int row, int column) const {
        return model->data(model->index(row, column)).toString();
    }

    std::unique_ptr<TMemDataSet> ds;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<DataSetTableModel> model;
    std::unique_ptr<QTableView> view;
};

TEST_F(DataSetGrid, ShowsEveryRecordUnderItsLabels) {
    ds->FieldByName("DESCRIPT").SetDisplayLabel("Description");
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Description");
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "LINE3");
    EXPECT_EQ(Cell(0, 0), "Home");
    EXPECT_EQ(Cell(1, 1), "Lee & Co");
    EXPECT_EQ(Cell(2, 3), "Ogdenville");
    EXPECT_EQ(ds->RecNo(), 1);  // reading rows does not move the dataset
    // Sorted by DESCRIPT the rows run Cabin, Home, Office, so the last record appended now comes
    // first.
    ds->SetOrderBy("DESCRIPT");
    EXPECT_EQ(Cell(0, 0), "Cabin");
    EXPECT_EQ(Cell(2, 0), "Office");
}

TEST_F(DataSetGrid, ShowsTheColumnsAGridSetsUpInItsOrderAndUnderItsTitles) {
    // Column 0 now reads LINE3, the dataset's fourth field. A model that still went by field
    // position would give "Office" for row 1 where "Shelbyville" is expected.
    model->SetColumns({{"LINE3", "Town"}, {"DESCRIPT", "What"}, {"NOSUCH", "None"}});
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Town");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "None");
    EXPECT_EQ(Cell(1, 0), "Shelbyville");
    EXPECT_EQ(Cell(1, 1), "Office");
    // A field the dataset lacks shows an empty column.
    EXPECT_EQ(model->FieldAt(2), nullptr);
    EXPECT_EQ(Cell(1, 2), "");
    EXPECT_EQ(model->FieldAt(1), &ds->FieldByName("DESCRIPT"));
    // The set-up outlives the dataset closing and opening again.
    ds->Close();
    ds->Open();
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->FieldAt(0), &ds->FieldByName("LINE3"));
}

// A bulk run stops the controls and closes and opens the dataset, which makes its fields
// anew; anything that reads the grid meanwhile (a repaint, a handler after the scroll of the
// opening) must reach the fields that exist now.
TEST_F(DataSetGrid, ReachesTheFieldsOfAReopeningWhileTheControlsAreStopped) {
    for (const bool ownColumns : {false, true}) {
        SCOPED_TRACE(ownColumns ? "the grid's own columns" : "the visible fields");
        if (ownColumns) model->SetColumns({{"LINE1", "Name"}, {"DESCRIPT", "Kind"}});
        // The controls stay stopped through two closings and two openings, up to EnableControls,
        // so the model has to find the fields without being told of the change.
        ds->DisableControls();
        ds->Close();
        ds->Open();
        ds->First();
        const char* const first = ownColumns ? "LINE1" : "DESCRIPT";
        // Compares addresses, so a field pointer kept from before the reopening fails here even if
        // the old field had the same name and value.
        EXPECT_EQ(model->FieldAt(0), &ds->FieldByName(first));
        EXPECT_EQ(model->data(model->index(0, 0)).toString().toStdString(),
                  ds->FieldByName(first).AsString());
        ds->Close();
        // A closed dataset has no field to give, so both kinds of column must yield null and an
        // invalid value, not what was shown last.
        EXPECT_EQ(model->FieldAt(0), nullptr);
        EXPECT_FALSE(model->data(model->index(0, 0)).isValid());
        ds->Open();
        ds->EnableControls();
        EXPECT_EQ(model->FieldAt(0), &ds->FieldByName(first));
    }
}

TEST_F(DataSetGrid, EditsACellThroughTheViewAndPostsIt) {
    // Model rows count from 0 and RecNo from 1: row 1 is record 2, "Office", and column 2 is
    // LINE2, which holds "9 Main St" before the edit.
    const QModelIndex cell = model->index(1, 2);
    view->setCurrentIndex(cell);
    view->edit(cell);
    // An item view parents the delegate's editor to its viewport, so the search starts there.
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "12 Oak Ave");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits through a queued call
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->FieldByName("LINE2").AsString(), "12 Oak Ave");
    // Reads the bytes of the stored record, past the field code, to show that the edit was posted
    // and not just held in a buffer. Slot 2 is LINE2. This std::string constructor stops at the
    // first zero byte, so the stored text has to end in one.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ds->StoredImage(1).data()) +
                          ds->Layout().Slots[2].Offset),
              "12 Oak Ave");
    EXPECT_EQ(Cell(1, 2), "12 Oak Ave");
}

TEST_F(DataSetGrid, FollowsInsertsDeletesAndMoves) {
    QSignalSpy moved(model.get(), &DataSetTableModel::currentRowChanged);
    ds->Last();
    ASSERT_EQ(moved.count(), 1);
    // The signal carries the row counted from 0, so the third record arrives as 2.
    EXPECT_EQ(moved.takeFirst().at(0).toInt(), 2);
    ds->AppendRecord({Variant("Garage")});
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(Cell(3, 0), "Garage");
    ds->First();
    // With "Home" gone, Office, Cabin and Garage move up to rows 0 to 2, which is why
    // SetCurrentRow(2) below must land on "Garage".
    ds->Delete();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(Cell(0, 0), "Office");
    model->SetCurrentRow(2);
    EXPECT_EQ(ds->FieldByName("DESCRIPT").AsString(), "Garage");
    ds->Close();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);
}

TEST_F(DataSetGrid, ShowsOtherRowsWhileOneIsEdited) {
    ds->Edit();
    ds->FieldByName("DESCRIPT").SetAsString("Home (new)");
    // The row being edited shows its unposted value, while row 1 still shows its stored one.
    // Reading either must not end the edit.
    EXPECT_EQ(Cell(0, 0), "Home (new)");
    EXPECT_EQ(Cell(1, 0), "Office");
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    ds->Cancel();
    EXPECT_EQ(Cell(0, 0), "Home");
}

TEST_F(DataSetGrid, RefusedValueReportsAndLeavesTheRecord) {
    // The handler refuses a value by throwing. setData has to turn that into a false result and an
    // errorOccurred signal with the same message, and leave the dataset in Browse with the old
    // name.
    ds->FieldByName("LINE1").OnValidate = [](TField& f) {
        if (f.AsString().empty()) throw EDatabaseError("Line 1 is required");
    };
    QSignalSpy errors(model.get(), &DataSetTableModel::errorOccurred);
    EXPECT_FALSE(model->setData(model->index(0, 1), QString()));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.takeFirst().at(0).toString(), "Line 1 is required");
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(Cell(0, 1), "Ann Lee");
    ds->FieldByName("LINE3").SetReadOnly(true);
    EXPECT_FALSE(model->flags(model->index(0, 3)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(model->index(0, 2)).testFlag(Qt::ItemIsEditable));
}

class RecordForm : public ::testing::Test {
  protected:
    // Before the fixture's widgets are made.
    static void SetUpTestSuite() { Application(); }

    void SetUp() override {
        ds = std::make_unique<TMemDataSet>();
        ds->FieldsDefinition().Add("LAST", FieldType::String, 30);
        ds->FieldsDefinition().Add("TAG", FieldType::String, 1);
        ds->FieldsDefinition().Add("ENTDATE", FieldType::Date);
        ds->Open();
        ds->AppendRecord({Variant("Adams"), Variant("T"), Variant(EncodeDate(2001, 2, 3))});
        // The empty tag and the null date are the cases in which the controls have to show blank.
        ds->AppendRecord({Variant("Baker"), Variant(""), Variant()});
        ds->AppendRecord({Variant("Clark"), Variant("T"), Variant(EncodeDate(1999, 12, 31))});
        ds->First();
        source = std::make_unique<TDataSource>(ds.get());
        last = new QLineEdit(&form);
        tag = new QComboBox(&form);
        // Index 0 is the blank tag and index 1 is "T"; the typing test picks by these numbers.
        tag->addItems({"", "T"});
        entered = new QDateEdit(&form);
        binder = std::make_unique<DataWidgetBinder>(*source);
        binder->Bind(last, "LAST");
        binder->Bind(tag, "TAG");
        binder->Bind(entered, "ENTDATE");
        form.show();
    }
    void TearDown() override {
        // The binder goes while its widgets and its source still exist; the widgets last until the
        // fixture itself is destroyed.
        binder.reset();
        source.reset();
        ds.reset();
    }

    std::unique_ptr<TMemDataSet> ds;
    std::unique_ptr<TDataSource> source;
    // Held by value, so it is built with the fixture, before SetUp runs. As parent of the three
    // controls it also deletes them.
    QWidget form;
    QLineEdit* last = nullptr;
    QComboBox* tag = nullptr;
    QDateEdit* entered = nullptr;
    std::unique_ptr<DataWidgetBinder> binder;
};

TEST_F(RecordForm, ControlsShowTheCurrentRecord) {
    EXPECT_EQ(last->text(), "Adams");
    EXPECT_EQ(tag->currentText(), "T");
    EXPECT_EQ(entered->date(), QDate(2001, 2, 3));
    ds->Next();
    EXPECT_EQ(last->text(), "Baker");
    EXPECT_EQ(tag->currentText(), "");
    EXPECT_EQ(entered->text(), " ");  // null date shows blank
    ds->Last();
    EXPECT_EQ(entered->date(), QDate(1999, 12, 31));
}

TEST_F(RecordForm, TypingEditsTheRecordAndMovingPostsIt) {
    ds->Next();
    last->selectAll();
    QTest::keyClicks(last, "Barker");
    // Typing alone has to start the edit; the test makes no call to Edit.
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(last->text(), "Barker");
    entered->setDate(QDate(2020, 5, 6));
    tag->setCurrentIndex(1);
    // QComboBox sends activated when the user picks an item, not when code sets the index, so the
    // test emits it to stand for the pick.
    emit tag->activated(1);
    ds->Next();  // posts the edit, then shows the next record
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(last->text(), "Clark");
    // Returns to record 2, so the values below are read from the posted record after another one
    // was shown.
    ds->Prior();
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "Barker");
    EXPECT_EQ(ds->FieldByName("TAG").AsString(), "T");
    EXPECT_EQ(ds->FieldByName("ENTDATE").AsString(), "05/06/2020");
    EXPECT_EQ(last->text(), "Barker");
}

TEST_F(RecordForm, CancelRestoresTheControls) {
    last->selectAll();
    QTest::keyClicks(last, "Zed");
    // There is no move in between, so the old text has to come back through the cancel itself.
    ds->Cancel();
    EXPECT_EQ(last->text(), "Adams");
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "Adams");
}

TEST_F(RecordForm, ReadOnlyFieldsMakeReadOnlyControls) {
    ds->FieldByName("LAST").SetReadOnly(true);
    ds->Next();  // the controls look at the field again on the next change of state
    ds->Edit();
    ds->Cancel();
    EXPECT_TRUE(last->isReadOnly());
    // A read-only line edit ignores the key, so no edit starts and the dataset stays in Browse.
    QTest::keyClicks(last, "x");
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(last->text(), "Baker");
}

}  // namespace
}  // namespace lks::dataset
