#include "shell/form_placement.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/ini_file.h"

namespace lks::shell {

namespace {

constexpr const char* kGeometryKey = "Geometry";

}  // namespace

void RestoreFormPlacement(const std::string& placementFile, QWidget& form) {
    if (placementFile.empty()) return;
    const platform::IniFile placement(placementFile, platform::IniFile::Access::OwnerOnly);
    const std::string geometry =
        placement.ReadString(form.objectName().toStdString(), kGeometryKey, "");
    if (!geometry.empty())
        form.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
}

void SaveFormPlacement(const std::string& placementFile, const QWidget& form) {
    if (placementFile.empty()) return;
    try {
        platform::IniFile placement(placementFile, platform::IniFile::Access::OwnerOnly);
        placement.WriteString(form.objectName().toStdString(), kGeometryKey,
                              form.saveGeometry().toBase64().toStdString());
        placement.Save();
    } catch (const std::exception&) {
        // A placement that cannot be kept is not worth a message.
    }
}

void PlaceCentredOnScreen(QWidget& window) {
    QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize size = window.size().expandedTo(window.minimumSizeHint());
    if (area.width() < size.width() || area.height() < size.height()) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    window.resize(size);
    window.move(area.center() - QRect(QPoint(), size).center());
}

}  // namespace lks::shell
