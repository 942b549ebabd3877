/*
 * Checks how pipe-separated pairs of caption and patterns become one Qt name filter string: pairs
 * are joined by ";;", a lettered pattern appears in both cases, and "*" appears once.
 */
#include <gtest/gtest.h>

#include "shell/database/table_file_dialog.h"

namespace lks::shell {
namespace {

TEST(TableFileDialogFilters, PairsBecomeNameFiltersInBothLetterCases) {
    EXPECT_EQ(QtNameFilters("Database files    *.[dat]|*.dat|"),
              "Database files    *.[dat] (*.dat *.DAT)");
    EXPECT_EQ(QtNameFilters("Version 1.x Database files|*.DTA;*.DBF"),
              "Version 1.x Database files (*.DTA *.dta *.DBF *.dbf)");
    EXPECT_EQ(QtNameFilters("Text|*.txt|All files|*|"), "Text (*.txt *.TXT);;All files (*)");
    EXPECT_EQ(QtNameFilters(""), "");
}

}  // namespace
}  // namespace lks::shell
