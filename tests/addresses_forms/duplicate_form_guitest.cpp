// The engine's headers come before Qt's, whose keyword macros they would meet.
#include "table_ops_fixture.h"

#include "addresses/forms/duplicate_form.h"
#include "forms_app_support.h"
#include "platform/qt/form_gradient.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace lks::addresses {
namespace {

using testing::Column;
using testing::Row;

// Stands in for the main window: refreshes, tag-all calls, searches and prints are recorded for
// the tests to compare, and message boxes go to the dialogs passed in. Those are held by reference
// and must outlive this object.
class FakeServices : public TDuplicateFormServices {
  public:
    explicit FakeServices(platform::Dialogs& dialogs) : dialogs_(dialogs) {}
    platform::Dialogs& Dialogs() override { return dialogs_; }
    void ApplyCharSetToForm(QWidget&) override {}
    void ShowFormHelp(const QWidget&) override {}
    void ShowHelpTopic(int) override {}
    QWidget* CreateGradientPanel(QWidget& parent) override { return new QWidget(&parent); }
    // The platform's own gradient painter is used and not a plain fill, because
    // TextOnTheDarkGradientIsDrawnLight measures pixels of the painted form.
    void PaintFormGradient(QPainter& painter, const QSize& client) override {
        platform::PaintBlueFormGradient(painter, client);
    }
    void RefreshMainGrid() override { ++Refreshes; }
    void TagAllRecords(bool tagged) override { TagAll.push_back(tagged); }
    // Succeeds while text is a prefix of "Smith", with case significant: "S" and "Sm" are found,
    // "Smx" is not. An empty text would be found as well. The search is recorded before the answer
    // is given, so failed searches are in Searches too.
    bool FindOnIndex(std::string_view text) override {
        Searches.emplace_back(text);
        return std::string_view("Smith").starts_with(text);
    }
    void PrintGrid(QTableView& grid) override { Printed.push_back(grid.objectName()); }
    bool FlatButtons() const override { return true; }
    // A default QRect is invalid, so until a form has saved its placement the geometry is left as
    // the form set it.
    void RestoreFormPlacement(QWidget& form) override {
        if (Placement.isValid()) form.setGeometry(Placement);
    }
    void SaveFormPlacement(const QWidget& form) override { Placement = form.geometry(); }

    QRect Placement;
    int Refreshes = 0;
    std::vector<bool> TagAll;
    std::vector<std::string> Searches;
    std::vector<QString> Printed;

  private:
    platform::Dialogs& dialogs_;
};

// The ZIP is the same in each row, so two people differ at most in LAST and FIRST.
Row Person(std::string last, std::string first) {
    return {{"LAST", last}, {"FIRST", first}, {"ZIP", "95245"}};
}

// The table holds one group of three Smiths and a lone Jones. A search therefore keeps one Smith,
// tags the other two and passes over Jones; the counts of 2 in the tests come from this.
class DuplicateFormTest : public testing::AddressTableTest {
  protected:
    void SetUp() override {
        testing::FormsApplication();
        Open({Person("Smith", "Ann"), Person("Smith", "Bob"), Person("Smith", "Cid"),
              Person("Jones", "Dee")},
             "FIRST");
        form_ = std::make_unique<TDuplicateForm>(Context(), TGridColumns{}, services_);
    }
    // The form was built on the base class's Context(), so it has to go before the base tears
    // down.
    void TearDown() override {
        form_.reset();
        AddressTableTest::TearDown();
    }
    // n counts from zero over all messages of the test, questions and notices alike, so an added
    // step that shows a message shifts the later numbers.
    std::string Asked(std::size_t n) const { return dialogs_.Messages().at(n).text; }
    QString Label(const char* name) { return testing::Child<QLabel>(*form_, name)->text(); }

    // Declared before form_, which uses it: members are destroyed in reverse order.
    FakeServices services_{dialogs_};
    std::unique_ptr<TDuplicateForm> form_;
};

TEST_F(DuplicateFormTest, FindingListsTheGroupAndOffersToDeleteTheTaggedCopies) {
    dialogs_.Answer("No");
    form_->FindDupesCMDClick();
    EXPECT_EQ(Label("lblDuplicates"), "2 Possible duplicate records found");
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(Asked(0),
              "2 probable duplicate records were found.\r\nThese records have been tagged.\r\n\r\n"
              "Do you want to permanently delete all these records now?\r\n\r\n(You can also use "
              "\"Delete Tagged Records\" on the tag menu later).\r\n");
    EXPECT_TRUE(form_->Searched());
    EXPECT_EQ(services_.Refreshes, 1);
    auto* grid = testing::Child<QTableView>(*form_, "dbgDup");
    // The grid lists the whole group, the kept record included: three rows for two duplicates.
    ASSERT_EQ(grid->model()->rowCount(), 3);
    // Row 0 is the record to keep, whose text must not be red; row 1 is a tagged copy.
    const QColor first = grid->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>();
    const QColor second = grid->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>();
    EXPECT_NE(first, QColor(Qt::red));
    EXPECT_EQ(second, QColor(Qt::red));
    EXPECT_FALSE(testing::Child<QLabel>(*form_, "pnlWarning")->isVisible());
    form_->PrintGridCMDClick();
    EXPECT_EQ(services_.Printed, (std::vector<QString>{"dbgDup"}));
}

TEST_F(DuplicateFormTest, TheWindowComesBackWhereItWasClosed) {
    form_->show();
    form_->setGeometry(120, 130, 640, 420);
    form_->close();
    EXPECT_EQ(services_.Placement, QRect(120, 130, 640, 420));
    // The first form is closed but still exists here. Its position reaches the second one through
    // services_.Placement and is applied without a show().
    TDuplicateForm again(Context(), TGridColumns{}, services_);
    EXPECT_EQ(again.geometry(), QRect(120, 130, 640, 420));
}

TEST_F(DuplicateFormTest, YesDeletesTheTaggedRecordsAfterItsOwnQuestion) {
    // The first Yes accepts the offer made after the search, the second answers the separate
    // confirmation. Both are queued up front because the whole exchange runs inside
    // FindDupesCMDClick.
    dialogs_.Answer("Yes");
    dialogs_.Answer("Yes");
    form_->FindDupesCMDClick();
    ASSERT_EQ(dialogs_.Messages().size(), 2u);
    EXPECT_EQ(Asked(1), "Permanently delete all tagged records?\r\r");
    EXPECT_EQ(dialogs_.Messages()[1].title, "Delete Tagged Records?");
    EXPECT_EQ(Column(address_, "FIRST"), (std::vector<std::string>{"Ann", "Dee"}));
    // Ann stays in the address table, yet her row leaves the listing as well: the whole search
    // result is cleared, and the count label with it.
    EXPECT_EQ(spare_.RecordCount(), 0);
    EXPECT_EQ(Label("lblDuplicates"), "");
}

TEST_F(DuplicateFormTest, DeleteSelectedAsksAndCancelDeletesNothing) {
    form_->DeleteCMDClick();
    EXPECT_EQ(Asked(0), "Can't find record to delete");
    dialogs_.Answer("No");
    form_->FindDupesCMDClick();
    // The current record of the spare table decides what DeleteCMDClick removes, so this move
    // selects the victim.
    spare_.Last();  // Smith Cid
    dialogs_.Answer("Cancel");
    form_->DeleteCMDClick();
    // Message 0 was the refusal before any search and message 1 the offer after it, so this
    // question is number 2.
    EXPECT_EQ(Asked(2), "Permanently delete record for: Smith?\r\r");
    EXPECT_EQ(dialogs_.Messages()[2].title, "Delete Record?");
    EXPECT_EQ(address_.RecordCount(), 4);
    // The search has already refreshed the main window once, so the deletion is measured against a
    // count taken here and not against zero.
    const int refreshes = services_.Refreshes;
    // The address table stands on the record deleted: it goes on to the next in its order.
    address_.First();
    while (address_.FieldByName("FIRST").AsString() != "Cid") address_.Next();
    dialogs_.Answer("Yes");
    form_->DeleteCMDClick();
    EXPECT_EQ(address_.FieldByName("FIRST").AsString(), "Dee");
    EXPECT_EQ(Column(address_, "FIRST"), (std::vector<std::string>{"Ann", "Bob", "Dee"}));
    EXPECT_EQ(Column(spare_, "FIRST"), (std::vector<std::string>{"Ann", "Bob"}));
    // The main window's grid and record count follow.
    EXPECT_EQ(services_.Refreshes, refreshes + 1);
}

TEST_F(DuplicateFormTest, DeletingTheTaggedCopiesFromItsMenuRefreshesTheMainWindow) {
    dialogs_.Answer("No");
    form_->FindDupesCMDClick();
    const int refreshes = services_.Refreshes;
    dialogs_.Answer("Cancel");
    // Cancel must leave both the records and the refresh count alone; the Yes below removes Bob
    // and Cid and refreshes once.
    form_->DeleteAllTagged1Click();
    EXPECT_EQ(address_.RecordCount(), 4);
    EXPECT_EQ(services_.Refreshes, refreshes);
    dialogs_.Answer("Yes");
    form_->DeleteAllTagged1Click();
    EXPECT_EQ(Column(address_, "FIRST"), (std::vector<std::string>{"Ann", "Dee"}));
    EXPECT_EQ(services_.Refreshes, refreshes + 1);
}

TEST_F(DuplicateFormTest, BruteForceDeletionKeepsOneOfEachGroupAndCloses) {
    form_->show();
    dialogs_.Answer("Cancel");
    form_->DeleteAllCMDClick();
    // With a start position of 0, rfind can match only at the very beginning, so this checks how
    // the text starts without spelling out the rest.
    EXPECT_EQ(Asked(0).rfind("This brute force routine will permanently delete all records", 0),
              0u);
    EXPECT_EQ(dialogs_.Messages()[0].buttons, platform::Buttons::YesCancel);
    EXPECT_EQ(address_.RecordCount(), 4);
    EXPECT_TRUE(form_->isVisible());
    dialogs_.Answer("Yes");
    form_->DeleteAllCMDClick();
    // Messages 0 and 1 are the same question, first cancelled and then accepted, which makes the
    // result number 2.
    EXPECT_EQ(Asked(2), "2 records were found and deleted.");
    EXPECT_EQ(Label("lblDuplicates"), "2 duplicates were deleted");
    EXPECT_EQ(address_.RecordCount(), 2);
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(DuplicateFormTest, TransferTagsUntagsTheOthersWhenAsked) {
    dialogs_.Answer("No");
    form_->FindDupesCMDClick();
    dialogs_.Answer("Yes");
    dialogs_.Answer("Yes");
    form_->TransferTags1Click();
    EXPECT_EQ(Asked(1),
              "Records tagged in this grid will be tagged inj the main database.\r\nContinue?");
    EXPECT_EQ(dialogs_.Messages()[1].buttons, platform::Buttons::YesCancel);
    // The fake records the request to untag everything without touching the table, so the T marks
    // checked below come from the transfer itself: Bob and Cid, the two tagged copies.
    EXPECT_EQ(services_.TagAll, (std::vector<bool>{false}));
    // The transfer asks two questions, messages 1 and 2, before it reports; message 0 belongs to
    // the search.
    EXPECT_EQ(Asked(3), "2 records in main database tagged");
    EXPECT_EQ(Column(address_, "TAG"), (std::vector<std::string>{"", "T", "T", ""}));
}

TEST_F(DuplicateFormTest, TypingSearchesTheAddressTableAndKeepsWhatIsFound) {
    auto* grid = testing::Child<QTableView>(*form_, "dbgDup");
    // The x is looked up as "Smx" and dropped when that fails, leaving "Sm". Backspace then
    // shortens the text without a new search, which is why Searches ends at three entries.
    QTest::keyClicks(grid, "Smx");
    EXPECT_EQ(form_->SearchString(), "Sm");
    EXPECT_EQ(Label("lblSearchString"), "Sm");
    QTest::keyClick(grid, Qt::Key_Backspace);
    EXPECT_EQ(form_->SearchString(), "S");
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(form_->SearchString(), "");
    EXPECT_EQ(services_.Searches, (std::vector<std::string>{"S", "Sm", "Smx"}));
}

// The lightest pixel of the form's picture inside widget's rectangle.
int LightestIn(const QImage& form, const QWidget& widget, QRect area) {
    // The area comes in the widget's own coordinates, while the picture covers the whole window.
    area.translate(widget.mapTo(widget.window(), QPoint(0, 0)));
    int lightest = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops. An empty area runs no loop and gives 0.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lightest = std::max(lightest, form.pixelColor(x, y).lightness());
    return lightest;
}

TEST_F(DuplicateFormTest, TextOnTheDarkGradientIsDrawnLight) {
    form_->resize(600, 400);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    dialogs_.Answer("No");
    form_->FindDupesCMDClick();
    const QImage picture = form_->grab().toImage();
    // Pure blue, the gradient's lightest colour, has a lightness of 127.
    const auto* kind = form_->findChildren<QRadioButton*>().front();
    QStyleOptionButton option;
    option.initFrom(kind);
    // Measures the caption's part of the radio button, without the round indicator, whose own
    // light pixels could pass for light text.
    const QRect text = kind->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, kind);
    EXPECT_GT(LightestIn(picture, *kind, text), 200);
    const auto* count = testing::Child<QLabel>(*form_, "lblDuplicates");
    EXPECT_GT(LightestIn(picture, *count, count->rect()), 200);
    const auto* find = testing::Child<QPushButton>(*form_, "FindDupesCMD");
    // Two pixels are taken off each side so that a light button edge does not count as text.
    EXPECT_GT(LightestIn(picture, *find, find->rect().adjusted(2, 2, -2, -2)), 200);
}

}  // namespace
}  // namespace lks::addresses
