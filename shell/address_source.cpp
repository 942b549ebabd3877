/*
 * Chooses the banner's wording and colours by the current-address source, and leaves the caption's
 * wording to the address data's DatabaseCaption, converting between Qt and standard strings on the
 * way in and out.
 */
#include "shell/address_source.h"

#include "addresses/scroll_texts.h"

namespace lks::shell {

BannerStyle ModeBanner(bool databaseMode) {
    if (databaseMode) return {kDatabaseBanner, QColor(128, 0, 0), QColor(0, 255, 255)};
    return {kAddressBookBanner, QColor(0, 128, 128), QColor(0, 255, 255)};
}

QString DatabaseModeCaption(const QString& captionTitle, const std::string& addressFileName,
                            const std::vector<std::string>& currentAddress) {
    return QString::fromStdString(
        addresses::DatabaseCaption(captionTitle.toStdString(), addressFileName, currentAddress));
}

}  // namespace lks::shell
