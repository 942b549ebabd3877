#include <gtest/gtest.h>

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
    mutable std::set<QString> asked;
    QtResourceBitmaps compiled;
};

TEST(BitmapResourcesTest, EveryNameInUseHasAPicture) {
    testing::EnsureQtApp();
    const QtResourceBitmaps bitmaps;
    const StandardEnvelopeLabelServices services;
    const std::vector<QString> names = BitmapNamesInUse(services);
    EXPECT_GE(names.size(), 30u);
    for (const QString& name : names) {
        const QPixmap pixmap = bitmaps.Bitmap(name);
        EXPECT_FALSE(pixmap.isNull()) << name.toStdString();
        EXPECT_GE(pixmap.width(), 16) << name.toStdString();
    }
    EXPECT_TRUE(bitmaps.Bitmap("NO_SUCH_BMP").isNull());
}

TEST(BitmapResourcesTest, ToolbarsAndSheetButtonsAskOnlyForNamesInUse) {
    testing::EnsureQtApp();
    RecordingBitmaps bitmaps;
    for (MainToolbar toolbar :
         {MainToolbar::Database, MainToolbar::AddressBook, MainToolbar::Envelopes}) {
        QWidget bar;
        CreateToolbarButtons(toolbar, bar);
        for (int mode : {kToolbarIconsOnly, kToolbarIconsAndCaptions}) {
            SetupToolbar(toolbar, bar, mode, bitmaps, true);
            for (auto* button : bar.findChildren<QToolButton*>())
                EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        }
    }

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
    for (const QString& name : bitmaps.asked)
        EXPECT_TRUE(std::find(inUse.begin(), inUse.end(), name) != inUse.end())
            << name.toStdString();
}

}  // namespace
}  // namespace lks::shell
