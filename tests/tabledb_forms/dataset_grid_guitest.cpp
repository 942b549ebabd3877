// The engine's headers come before Qt's, which make "slots" a keyword.
#include "dataset/data_source.h"
#include "dataset_support.h"

#include "dataset/qt/dataset_table_model.h"
#include "tests/qt_test_application.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace lks::tabledb {
namespace {

// Counts the records the grid asks for by position.
class CountingTable : public testing::TestTable {
  public:
    using TestTable::TestTable;
    int fetched = 0;

  protected:
    bool FetchRecordAt(int recNo, dataset::RecordBuffer& buffer) override {
        ++fetched;
        return TestTable::FetchRecordAt(recNo, buffer);
    }
};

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

}  // namespace
}  // namespace lks::tabledb
