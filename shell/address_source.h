#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <vector>

namespace lks::shell {

// The banner that names the current-address source, and the window caption that goes with it.

inline constexpr const char* kCaptionTitle = " Larkspur ";
inline constexpr const char* kDatabaseBanner =
    " Using Database. Click on the Address Book tab to use the Address Book";
inline constexpr const char* kAddressBookBanner =
    " Using Address Book. Click on the Database tab to use the database";

struct BannerStyle {
    QString text;
    QColor background;
    QColor foreground;
};

// Maroon with aqua text for the address table, teal with aqua text for the address book.
BannerStyle ModeBanner(bool databaseMode);

// The caption while the address table is the source: the title, " Database: ", the table's
// file name without folder, ten blanks and "Current Address: " with the first address line,
// or "Empty Address Table" when there is no address.
QString DatabaseModeCaption(const QString& captionTitle, const std::string& addressFileName,
                            const std::vector<std::string>& currentAddress);

}  // namespace lks::shell
