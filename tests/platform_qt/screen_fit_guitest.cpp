/*
 * Checks FitOnScreen on a dialog with a long scrolling part and a button below it: a tall one is
 * cut down to the screen and scrolls, a short one keeps its full size. FitOnScreen runs before the
 * dialog is shown, and the geometry is read only after Show has let the pending events run.
 */
#include "platform/qt/screen_fit.h"

#include "tests/qt_test_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lks::platform {
namespace {

// A dialog whose long part is `lines` labels in a fitting scroll area, with a button below.
struct LongDialog {
    explicit LongDialog(int lines) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int i = 0; i < lines; ++i)
            column->addWidget(new QLabel(QStringLiteral("Field number %1").arg(i), content));
        // The dialog owns the area and the button as child widgets, so the plain pointers stay
        // valid as long as it does.
        area = new FittingScrollArea(content, &dialog);
        button = new QPushButton(QStringLiteral("Search"), &dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(area);
        layout->addWidget(button);
    }
    void Show() {
        dialog.show();
        // Lets the layout settle before a test reads sizes.
        QApplication::processEvents();
    }
    QDialog dialog;
    FittingScrollArea* area = nullptr;
    QPushButton* button = nullptr;
};

TEST(FitOnScreen, AWindowTallerThanTheScreenScrollsItsLongPartAndKeepsItsButtonsOnTheScreen) {
    lks::testing::TestApplication();
    LongDialog tall(120);
    const QRect screen = tall.dialog.screen()->availableGeometry();
    // The test means something only if 120 lines are really too tall for this screen.
    ASSERT_GT(tall.dialog.sizeHint().height(), screen.height());

    FitOnScreen(tall.dialog);
    tall.Show();

    EXPECT_LE(tall.dialog.height(), screen.height());
    EXPECT_LE(tall.dialog.width(), screen.width());
    // The button is the dialog's direct child, so its geometry is already in the dialog's
    // coordinates.
    EXPECT_TRUE(tall.dialog.rect().contains(tall.button->geometry()));
    EXPECT_GT(tall.area->verticalScrollBar()->maximum(), 0);
    // The scroll bar stands beside the labels, not over them.
    const QWidget* content = tall.area->widget();
    // The viewport's width leaves out the scroll bar, so the labels must fit in what remains.
    EXPECT_GE(tall.area->viewport()->width(), content->minimumSizeHint().width());
}

TEST(FitOnScreen, AWindowThatFitsShowsAllOfItUnscrolled) {
    lks::testing::TestApplication();
    LongDialog shortOne(5);

    FitOnScreen(shortOne.dialog);
    shortOne.Show();

    // With room to spare, the dialog gets its preferred size, never below its minimum.
    EXPECT_EQ(shortOne.dialog.size(),
              shortOne.dialog.sizeHint().expandedTo(shortOne.dialog.minimumSizeHint()));
    // A maximum of 0 means there is nothing to scroll.
    EXPECT_EQ(shortOne.area->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace lks::platform
