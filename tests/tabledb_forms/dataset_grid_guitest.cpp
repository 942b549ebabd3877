// The engine's headers come before Qt's, which make "slots" a keyword.
#include "dataset/data_source.h"
#include "dataset_support.h"

#include "dataset/qt/dataset_table_model.h"
#include "tests/qt_test_application.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <utility>

namespace lks::tabledb {
namespace {

// Counts the records the grid asks for by position, and keeps their positions.
class CountingTable : public testing::TestTable {
  public:
    using TestTable::TestTable;
    int fetched = 0;
    std::vector<int> positions;

  protected:
    bool FetchRecordAt(int recNo, dataset::RecordBuffer& buffer) override {
        ++fetched;
        positions.push_back(recNo);
        return TestTable::FetchRecordAt(recNo, buffer);
    }
};

// The texts the view last painted, by row and column.
class PaintedTexts : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString At(int row, int column) const {
        const auto found = texts_.find({row, column});
        return found != texts_.end() ? found->second : QString();
    }

  protected:
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& cell) const override {
        QStyleOptionViewItem shown(option);
        initStyleOption(&shown, cell);
        texts_[{cell.row(), cell.column()}] = shown.text;
        QStyledItemDelegate::paint(painter, option, cell);
    }

  private:
    mutable std::map<std::pair<int, int>, QString> texts_;
};

// Lets the event loop run its queued work to the end.
void TurnEventLoop() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The texts the model gives for one column, row by row.
std::vector<std::string> ModelColumn(const dataset::DataSetTableModel& model, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.data(model.index(row, column)).toString().toStdString());
    return texts;
}

std::vector<testing::PeopleRow> ManyPeople(int count) {
    std::vector<testing::PeopleRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back({"Name" + std::to_string(i), "F", i % 2 == 0 ? "Paris" : "Rome", i});
    return rows;
}

TEST(DataSetGridTest, AGridShowsTheFirstRowsAndScrollsToTheEndReadingOnlyWhatItShows) {
    lks::testing::TestApplication();
    constexpr int kRecords = 100'000;
    tablestore::testing::ScratchDir dir;
    testing::CreatePeople(dir.Path(), ManyPeople(kRecords));
    {
        CountingTable table(dir.Path(), "PEOPLE");
        table.Open();
        dataset::TDataSource source;
        source.SetDataSet(&table);
        dataset::DataSetTableModel model(source);
        QTableView view;
        view.resize(500, 300);
        view.setModel(&model);
        view.show();
        QApplication::processEvents();

        EXPECT_EQ(model.rowCount(), kRecords);
        EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "LAST");
        EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Name0");
        EXPECT_EQ(model.data(model.index(1, 4)).toString(), "1");
        EXPECT_LT(table.fetched, 200);

        view.scrollToBottom();
        QApplication::processEvents();
        const QModelIndex last = model.index(kRecords - 1, 1);
        EXPECT_EQ(model.data(last).toString(), "Name99999");
        EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(last)));
        EXPECT_LT(table.fetched, 400);

        // Choosing a row moves the dataset there.
        view.setCurrentIndex(model.index(kRecords - 2, 0));
        model.SetCurrentRow(kRecords - 2);
        EXPECT_EQ(table.RecNo(), kRecords - 1);
        EXPECT_EQ(table.FieldByName("LAST").AsString(), "Name99998");
    }
    Session().SetActive(false);
}

// A filtered dataset shows only the accepted records, in order.
TEST(DataSetGridTest, AFilteredGridShowsTheAcceptedRecords) {
    lks::testing::TestApplication();
    tablestore::testing::ScratchDir dir;
    testing::CreatePeople(dir.Path(), ManyPeople(50));
    {
        testing::TestTable table(dir.Path(), "PEOPLE");
        table.SetFilter("CITY = 'Rome' AND N > 40");
        table.SetFiltered(true);
        table.Open();
        dataset::TDataSource source;
        source.SetDataSet(&table);
        dataset::DataSetTableModel model(source);
        ASSERT_EQ(model.rowCount(), 5);
        EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Name41");
        EXPECT_EQ(model.data(model.index(4, 1)).toString(), "Name49");
        EXPECT_EQ(model.data(model.index(2, 1)).toString(), "Name45");
    }
    Session().SetActive(false);
}

// A pass over the grid (painting it, then fitting every column to its contents) reads each
// record it shows once; after the event loop turns, the next pass reads them again.
TEST(DataSetGridTest, APassReadsEachShownRecordOnceAndTheNextPassReadsThemAgain) {
    lks::testing::TestApplication();
    constexpr int kRecords = 20;
    tablestore::testing::ScratchDir dir;
    testing::CreatePeople(dir.Path(), ManyPeople(kRecords));
    {
        CountingTable table(dir.Path(), "PEOPLE");
        table.Open();
        dataset::TDataSource source;
        source.SetDataSet(&table);
        dataset::DataSetTableModel model(source);
        QTableView view;
        view.resize(900, 1400);
        view.setModel(&model);
        view.show();
        TurnEventLoop();
        ASSERT_EQ(view.rowAt(view.viewport()->height() - 1), -1) << "every row is in sight";

        // The current record is the dataset's own; the grid reads the others.
        std::vector<int> others(kRecords - 1);
        std::iota(others.begin(), others.end(), 2);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            table.positions.clear();
            view.viewport()->repaint();
            view.resizeColumnsToContents();
            EXPECT_EQ(model.data(model.index(kRecords - 1, 1)).toString(), "Name19");
            std::vector<int> read = table.positions;
            std::sort(read.begin(), read.end());
            EXPECT_EQ(read, others);
            TurnEventLoop();
        }
    }
    Session().SetActive(false);
}

// Shows row 6 ("Name5") of a ten-row table in a grid, lets `change` write "Changed" into it from
// elsewhere, and expects that row, and only it, to show the change at the next repaint.
void ExpectChangeAtNextRepaint(const std::function<void(const std::string&)>& change) {
    lks::testing::TestApplication();
    tablestore::testing::ScratchDir dir;
    testing::CreatePeople(dir.Path(), ManyPeople(10));
    {
        testing::TestTable table(dir.Path(), "PEOPLE");
        table.Open();
        dataset::TDataSource source;
        source.SetDataSet(&table);
        dataset::DataSetTableModel model(source);
        PaintedTexts painted;
        QTableView view;
        view.setItemDelegate(&painted);
        view.resize(900, 600);
        view.setModel(&model);
        view.show();
        TurnEventLoop();
        ASSERT_EQ(painted.At(5, 1), "Name5");

        change(dir.Path());

        view.viewport()->update();
        TurnEventLoop();
        EXPECT_EQ(painted.At(5, 1), "Changed");
        EXPECT_EQ(painted.At(4, 1), "Name4");
        EXPECT_EQ(table.RecNo(), 1);
    }
    Session().SetActive(false);
}

// What another cursor on the same files writes shows at the grid's next repaint.
TEST(DataSetGridTest, AChangeByAnotherCursorShowsAtTheNextRepaint) {
    ExpectChangeAtNextRepaint([](const std::string& folder) {
        testing::TestTable other(folder, "PEOPLE");
        other.Open();
        other.MoveBy(5);
        other.Edit();
        other.FieldByName("LAST").SetAsString("Changed");
        other.Post();
    });
}

// What another process writes to the files shows at the grid's next repaint too: each row read
// looks for other users' changes.
TEST(DataSetGridTest, AChangeByAnotherProcessShowsAtTheNextRepaint) {
    ExpectChangeAtNextRepaint([](const std::string& folder) {
        ASSERT_EQ(tablestore::testing::ExitStatusInChild([&] {
                      tablestore::testing::EngineSession session(folder);
                      auto cursor = session.OpenCursor("PEOPLE");
                      cursor->SetRecordNumber(6);
                      std::vector<std::uint8_t> record(cursor->GetRecordSize());
                      if (cursor->GetCurrentRecord(record) != 0) return 2;
                      cursor->LockRecord(0);
                      std::vector<std::uint8_t> changed = tablestore::testing::RecordOf(
                          *cursor, {6, std::string("Changed"), std::string("F"),
                                    std::string("Rome"), 5, std::monostate{}});
                      cursor->ModifyRecord(changed);
                      return 0;
                  }),
                  0);
    });
}

// A change made through the grid's own dataset shows at once, in rows the grid has already
// read in this pass too.
TEST(DataSetGridTest, ChangesThroughTheDataSetShowInRowsAlreadyRead) {
    lks::testing::TestApplication();
    using Step = std::function<void(testing::TestTable&)>;
    struct Case {
        const char* what;
        const char* index;
        // Before the grid reads its rows; the change, after.
        Step before;
        Step change;
    };
    const Step none = [](testing::TestTable&) {};
    const Case cases[] = {
        {"an edit that moves the record", "ByLast", none,
         [](testing::TestTable& t) {
             t.Edit();
             t.FieldByName("LAST").SetAsString("Zed");
             t.Post();
         }},
        {"an edit in progress", "", none,
         [](testing::TestTable& t) {
             t.Edit();
             t.FieldByName("LAST").SetAsString("Typing");
         }},
        {"an insert", "", none,
         [](testing::TestTable& t) {
             t.Append();
             t.FieldByName("LAST").SetAsString("Added");
             t.Post();
         }},
        {"a delete", "", [](testing::TestTable& t) { t.MoveBy(2); },
         [](testing::TestTable& t) { t.Delete(); }},
        {"a filter", "", none,
         [](testing::TestTable& t) {
             t.SetFilter("CITY = 'Rome'");
             t.SetFiltered(true);
         }},
        // As the address table sorts: another index, then a refresh.
        {"a sort", "", none,
         [](testing::TestTable& t) {
             t.SetIndexName("ByCity");
             t.Refresh();
         }},
        {"another table", "", none,
         [](testing::TestTable& t) {
             t.Close();
             t.SetTableName("OTHERS");
             t.Open();
         }},
        {"edits while the controls are stopped", "", none,
         [](testing::TestTable& t) {
             t.DisableControls();
             for (t.First(); !t.Eof(); t.Next()) {
                 t.Edit();
                 t.FieldByName("LAST").SetAsString("Re" + t.FieldByName("LAST").AsString());
                 t.Post();
             }
             t.First();
             t.EnableControls();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tablestore::testing::ScratchDir dir;
        testing::CreatePeople(dir.Path(), ManyPeople(6));
        testing::CreatePeople(dir.Path(), {{"Other", "O", "Oslo", 1}, {"Others", "P", "Oslo", 2}},
                              "OTHERS");
        {
            testing::TestTable table(dir.Path(), "PEOPLE", c.index);
            table.Open();
            c.before(table);
            dataset::TDataSource source;
            source.SetDataSet(&table);
            dataset::DataSetTableModel model(source);
            QTableView view;
            view.setModel(&model);
            view.show();
            view.viewport()->repaint();
            ASSERT_EQ(ModelColumn(model, 1)[3], "Name3");

            c.change(table);

            view.viewport()->repaint();
            const std::vector<std::string> shown = ModelColumn(model, 1);
            EXPECT_EQ(shown, testing::Column(table, "LAST"));
        }
        Session().SetActive(false);
    }
}

}  // namespace
}  // namespace lks::tabledb
