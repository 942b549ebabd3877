#include "shell/address_source.h"

#include <filesystem>

namespace lks::shell {

BannerStyle ModeBanner(bool databaseMode) {
    if (databaseMode) return {kDatabaseBanner, QColor(128, 0, 0), QColor(0, 255, 255)};
    return {kAddressBookBanner, QColor(0, 128, 128), QColor(0, 255, 255)};
}

QString DatabaseModeCaption(const QString& captionTitle, const std::string& addressFileName,
                            const std::vector<std::string>& currentAddress) {
    QString caption =
        captionTitle + " Database: " +
        QString::fromStdString(std::filesystem::path(addressFileName).filename().string()) +
        QString(10, u' ');
    if (currentAddress.empty())
        caption += "Empty Address Table";
    else
        caption += "Current Address: " + QString::fromStdString(currentAddress.front());
    return caption;
}

}  // namespace lks::shell
