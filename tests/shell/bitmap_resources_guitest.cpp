/*
 * Checks the pictures behind the toolbar and sheet buttons: that they exist, that a caller cannot
 * spoil them for others, and that icons which read their bitmap late draw the same as icons made
 * from it. The list from BitmapNamesInUse links the first and last tests. One shows that each
 * listed name has a picture, the other that the buttons ask for no name outside the list. Each
 * test calls EnsureQtApp first, because a QPixmap needs a running Qt application.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <set>

#include "gui_app_support.h"
#include "shell/bitmap_resources.h"
#include "shell/core/globals.h"
#include "shell/core/standard_envelope_label_services.h"
#include "shell/main_toolbars.h"
#include "shell/sheet_buttons.h"

namespace lks::shell {
namespace {

// Answers from the compiled-in bitmaps and keeps every name asked for.
class RecordingBitmaps final : public BitmapResources {
  public:
    QPixmap Bitmap(const QString& name) const override {
        asked.insert(name);
        return compiled.Bitmap(name);
    }
    // Mutable because Bitmap is const in the interface. A set suffices, since the tests ask which
    // names were used and not how often.
    mutable std::set<QString> asked;
    QtResourceBitmaps compiled;
};

TEST(BitmapResourcesTest, EveryNameInUseHasAPicture) {
    testing::EnsureQtApp();
    const QtResourceBitmaps bitmaps;
    const StandardEnvelopeLabelServices services;
    const std::vector<QString> names = BitmapNamesInUse(services);
    // Without a lower bound an empty list would pass, as the loop below would check nothing.
    EXPECT_GE(names.size(), 30u);
    for (const QString& name : names) {
        const QPixmap pixmap = bitmaps.Bitmap(name);
        EXPECT_FALSE(pixmap.isNull()) << name.toStdString();
        EXPECT_GE(pixmap.width(), 16) << name.toStdString();
    }
    EXPECT_TRUE(bitmaps.Bitmap("NO_SUCH_BMP").isNull());
}

TEST(BitmapResourcesTest, APictureIsTheSameForEveryAskWhateverAnEarlyAskerDidWithIt) {
    // Decoded once and shared: painting on a picture handed out must not reach later asks.
    testing::EnsureQtApp();
    const QtResourceBitmaps bitmaps;
    for (const char* name : {"NOUVEAU", "BUSINESS_BMP"}) {  // a PNG and an SVG
        QPixmap first = bitmaps.Bitmap(name);
        // The copy has to be taken before the fill, or there would be nothing unspoilt to compare
        // with.
        const QImage original = first.toImage();
        first.fill(Qt::red);
        EXPECT_EQ(bitmaps.Bitmap(name).toImage(), original) << name;
    }
    // Two different names must give different pictures; one picture returned for every name would
    // pass the loop above.
    EXPECT_NE(bitmaps.Bitmap("NOUVEAU").toImage(), bitmaps.Bitmap("DELETE").toImage());
    EXPECT_TRUE(bitmaps.Bitmap("NO_SUCH_BMP").isNull());
    // The second ask covers a miss that was remembered from the first.
    EXPECT_TRUE(bitmaps.Bitmap("NO_SUCH_BMP").isNull());
}

TEST(BitmapResourcesTest, AnIconMadeBeforeItsBitmapIsReadShowsWhatTheBitmapShows) {
    // The icons read their bitmap when first used; each answer must be the one an icon made
    // from the decoded bitmap gives, at every size and mode a button asks for.
    testing::EnsureQtApp();
    const QtResourceBitmaps bitmaps;
    const QSize sizes[] = {{8, 8}, {16, 16}, {30, 24}, {64, 64}};
    for (const char* name : {"NOUVEAU", "BUSINESS_BMP", "NO_SUCH_BMP"}) {
        // The icon is taken before the bitmap of the same name is asked for in this pass, which is
        // the order the test is about.
        const QIcon late = bitmaps.Icon(name);
        const QIcon made(bitmaps.Bitmap(name));
        // For the unknown name both icons must be null. A mismatch stops the test, since the
        // comparisons below would then mean little.
        ASSERT_EQ(late.isNull(), made.isNull()) << name;
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
            for (const QSize& size : sizes) {
                EXPECT_EQ(late.actualSize(size, mode), made.actualSize(size, mode)) << name;
                EXPECT_EQ(late.pixmap(size, mode).toImage(), made.pixmap(size, mode).toImage())
                    << name << " " << mode << " " << size.width();
                QImage lateDrawn(70, 70, QImage::Format_ARGB32_Premultiplied);
                // A new QImage holds undefined pixels, so it is filled before the copy is made;
                // both drawings then start from the same white. The largest icon, 64 wide drawn at
                // x 3, ends at 67 and fits in 70.
                lateDrawn.fill(Qt::white);
                QImage madeDrawn = lateDrawn;
                {
                    // The inner block ends the painter before its image is compared.
                    QPainter painter(&lateDrawn);
                    late.paint(&painter, QRect(QPoint(3, 2), size), Qt::AlignCenter, mode);
                }
                {
                    QPainter painter(&madeDrawn);
                    made.paint(&painter, QRect(QPoint(3, 2), size), Qt::AlignCenter, mode);
                }
                EXPECT_EQ(lateDrawn, madeDrawn) << name << " " << mode << " " << size.width();
            }
    }
    // A button shows the same glyph either way.
    QToolButton late, made;
    // Size, text and style are the same for both buttons, so a difference in the grabbed images
    // can come only from the icon.
    for (QToolButton* button : {&late, &made}) {
        button->setIconSize(QSize(30, 24));
        button->setText("Business");
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->resize(110, 46);
    }
    late.setIcon(bitmaps.Icon("BUSINESS_BMP"));
    made.setIcon(QIcon(bitmaps.Bitmap("BUSINESS_BMP")));
    EXPECT_EQ(late.grab().toImage(), made.grab().toImage());
}

TEST(BitmapResourcesTest, ToolbarsAndSheetButtonsAskOnlyForNamesInUse) {
    testing::EnsureQtApp();
    RecordingBitmaps bitmaps;
    for (MainToolbar toolbar :
         {MainToolbar::Database, MainToolbar::AddressBook, MainToolbar::Envelopes}) {
        QWidget bar;
        CreateToolbarButtons(toolbar, bar);
        // The same buttons are set up twice, so the second pass also covers switching a live
        // toolbar from one mode to the other.
        for (int mode : {kToolbarIconsOnly, kToolbarIconsAndCaptions}) {
            SetupToolbar(toolbar, bar, mode, bitmaps, true);
            for (auto* button : bar.findChildren<QToolButton*>())
                EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        }
    }

    // The set-up functions get a bare form whose buttons carry only their object names; a button
    // left without an icon fails the check below.
    QWidget form;
    for (const char* name : {"BusinessCMD", "PersonalCMD", "CatalogCMD", "CardCMD", "Label5267CMD",
                             "Label5160CMD", "Label5161CMD", "Label5162CMD", "Label5197CMD",
                             "Label5163CMD", "Label5164PCMD", "Label5164LCMD"})
        (new QPushButton(&form))->setObjectName(name);
    Globals globals;
    StandardEnvelopeLabelServices services;
    SetupEnvelopeButtons(form, globals, services, bitmaps);
    SetupLabelSheetButtons(form, globals, services, bitmaps);
    for (auto* button : form.findChildren<QPushButton*>())
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();

    const std::vector<QString> inUse = BitmapNamesInUse(services);
    // The check runs one way: each name asked for must be listed, while a listed name that nobody
    // asked for here is fine.
    for (const QString& name : bitmaps.asked)
        EXPECT_TRUE(std::find(inUse.begin(), inUse.end(), name) != inUse.end())
            << name.toStdString();
}

}  // namespace
}  // namespace lks::shell
