// "Select a Sort Field": the fields offered, the preset, and the choice.
#include "shell/labels/sort_print_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>

#include "addresses/field_names.h"
#include "platform/scripted_dialogs.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

TEST(SortPrintForm, OffersTheFieldsButFourAndReturnsTheInternalName) {
    testing::EnsureQtApp();
    // Declared first so that it is still there when the names and the forms that were given it are
    // destroyed.
    platform::ScriptedDialogs dialogs;
    addresses::TFldObj names(dialogs);
    names.SetDefaultFieldNames();
    names.SetDefaultDisplayNames();
    TSortPrtForm form(names, "ORG", dialogs);
    // The four fields left out are the ones looked for, under their display names, in the loop
    // below.
    EXPECT_EQ(form.List().count(), addresses::TFldObj::kEntryCount - 4);
    for (const char* left : {"NOTE", "ID", "INIT", "SUFFIX"})
        EXPECT_TRUE(
            form.List()
                .findItems(QString::fromStdString(names.GetDisplayName(left)), Qt::MatchExactly)
                .isEmpty())
            << left;
    ASSERT_NE(form.List().currentItem(), nullptr);
    EXPECT_EQ(form.List().currentItem()->text().toStdString(), names.GetDisplayName("ORG"));
    EXPECT_EQ(form.findChild<QLabel*>("lblSortField")->text().toStdString(),
              names.GetDisplayName("ORG"));

    form.List().setCurrentRow(0);
    form.AcceptCMDClick();
    // The list shows display names, but the form returns the internal field name of the chosen
    // row.
    EXPECT_EQ(form.Result(), names.Entry(0).FieldName);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // NOTE is one of the fields not offered, so it cannot be preset; the two lines below make sure
    // that no row is current.
    TSortPrtForm none(names, "NOTE", dialogs);
    none.List().clearSelection();
    none.List().setCurrentRow(-1);
    // Queued before the click, because the message is answered while AcceptCMDClick runs.
    dialogs.Answer("OK");
    none.AcceptCMDClick();
    EXPECT_EQ(dialogs.Messages().back().text, "Select a Field First");
    EXPECT_TRUE(none.Result().empty());
}

}  // namespace
}  // namespace lks::shell
