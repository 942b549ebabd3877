/*
 * Carries a window's geometry to and from an ini file as base64 text, in a section named after the
 * window's object name. The object name must therefore be set before either call and be the same
 * in both.
 */
#include "shell/form_placement.h"

#include <QByteArray>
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
    // Without a kept value the form stays as it was made.
    if (!geometry.empty())
        form.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
}

void SaveFormPlacement(const std::string& placementFile, const QWidget& form) {
    if (placementFile.empty()) return;
    try {
        platform::IniFile placement(placementFile, platform::IniFile::Access::OwnerOnly);
        // Qt's geometry is a binary blob; base64 turns it into plain characters that fit one ini
        // value.
        placement.WriteString(form.objectName().toStdString(), kGeometryKey,
                              form.saveGeometry().toBase64().toStdString());
        placement.Save();
    } catch (const std::exception&) {
        // A placement that cannot be kept is not worth a message.
    }
}

}  // namespace lks::shell
