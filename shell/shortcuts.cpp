/*
 * Writes and removes per-user desktop entries and maps folder indexes to XDG folders. The public
 * create and delete functions differ only in the folder index they pass on; the entry's path is
 * worked out in one place, and an empty path there stops the operation. Creating composes the
 * text, installs the program icon on the way, writes the file in one step and then marks it
 * executable.
 */
#include "shell/shortcuts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "platform/atomic_file.h"
#include "shell/program_icon.h"

namespace lks::shell {

namespace {

// A desktop entry's string escapes.
QString EscapeValue(const QString& value) {
    // One pass over the input, so the backslashes added here are not escaped again. A raw newline
    // would end the key's line and turn the rest of the value into a line of its own.
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A slash would make part of the name a folder, and a name of blanks alone counts as empty.
bool IsValidShortcutName(const QString& name) {
    return !name.trimmed().isEmpty() && !name.contains('/') && name != "." && name != "..";
}

QString LinkFile(int folderIndex, const QString& name) {
    const QString folder = GetShellFolder(folderIndex);
    if (folder.isEmpty() || !IsValidShortcutName(name)) return {};
    return QDir(folder).filePath(name + ".desktop");
}

bool CreateShortcut(int folderIndex, const QString& name, const QString& target) {
    const QString link = LinkFile(folderIndex, name);
    // The folder, autostart for instance, may not exist yet; mkpath also succeeds when it does.
    if (link.isEmpty() || !QDir().mkpath(QFileInfo(link).path())) return false;
    return CreateShortcutFile(link, name, target);
}

bool DeleteShortcut(int folderIndex, const QString& name) {
    const QString link = LinkFile(folderIndex, name);
    if (link.isEmpty()) return false;
    // An entry that is not there counts as deleted, and the result is true.
    if (QFileInfo::exists(link)) QFile::remove(link);
    return true;
}

}  // namespace

QString GetShellFolder(int index) {
    using P = QStandardPaths;
    // Indexes 4 and 7 give the same folder, so entries of one name in both are the same file.
    switch (index) {
        case 0:
            return P::writableLocation(P::DesktopLocation);
        case 2:
            return P::writableLocation(P::FontsLocation);
        case 4:
        case 7:
            return P::writableLocation(P::ApplicationsLocation);
        case 8: {
            const QString config = P::writableLocation(P::GenericConfigLocation);
            // The test keeps an empty base from turning into "/autostart" at the root.
            return config.isEmpty() ? QString() : config + "/autostart";
        }
        default:
            return {};
    }
}

QString DesktopExecValue(const QString& program) {
    // One of these characters is enough to put the whole path in double quotes; other paths stay
    // unquoted.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted = program;
    if (std::any_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); })) {
        quoted = "\"";
        for (QChar c : program) {
            // Within double quotes these four characters need a backslash; the other reserved ones
            // are covered by the quotes.
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    // A percent sign starts a field code in Exec, so a literal one is doubled, quoted or not.
    quoted.replace('%', QLatin1String("%%"));
    // The entry's string escapes are a second layer and must come last. /a$b is first quoted as
    // "/a\$b", and here its backslash is doubled, giving "/a\\$b"; a reader undoes the layers in
    // reverse.
    return EscapeValue(quoted);
}

bool CreateShortcutFile(const QString& linkFile, const QString& name, const QString& target) {
    const QFileInfo program(target);
    QString entry;
    entry += "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Version=1.0\n";
    entry += "Name=" + EscapeValue(name) + "\n";
    entry += "Comment=" + EscapeValue(program.fileName()) + "\n";
    // The absolute path fixes a relative target against the current folder now, not when the entry
    // is started.
    entry += "Exec=" + DesktopExecValue(program.absoluteFilePath()) + "\n";
    entry += "Path=" + EscapeValue(program.absolutePath() + "/") + "\n";
    // When the icon cannot be installed, only the Icon line is dropped and the shortcut is still
    // written.
    const QString icon = InstallProgramIcon();
    if (!icon.isEmpty()) entry += "Icon=" + EscapeValue(icon) + "\n";
    entry += "Terminal=false\n";
    try {
        platform::WriteFileAtomicallyOwnerOnly(QFile::encodeName(linkFile).toStdString(),
                                               entry.toStdString());
    } catch (const platform::FileWriteError&) {
        return false;
    }
    // Desktops start only entries that are marked executable.
    QFile::setPermissions(linkFile, QFile::permissions(linkFile) | QFile::ExeOwner |
                                        QFile::ExeGroup | QFile::ExeOther);
    return true;
}

bool CreateDesktopShortcut(const QString& name, const QString& target) {
    return CreateShortcut(kDesktopFolder, name, target);
}
bool CreateStartMenuShortcut(const QString& name, const QString& target) {
    return CreateShortcut(kStartMenuFolder, name, target);
}
bool CreateStartupShortcut(const QString& name, const QString& target) {
    return CreateShortcut(kStartupFolder, name, target);
}
bool DeleteDesktopShortcut(const QString& name) {
    return DeleteShortcut(kDesktopFolder, name);
}
bool DeleteStartMenuShortcut(const QString& name) {
    return DeleteShortcut(kStartMenuFolder, name);
}
bool DeleteStartupShortcut(const QString& name) {
    return DeleteShortcut(kStartupFolder, name);
}

QString InstallProgramIcon() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return {};
    const QString folder = data + "/icons/hicolor/64x64/apps";
    const QString file = folder + "/" + kProgramIconName + ".png";
    // A file already there is kept without comparing it, so a changed program icon shows up only
    // once the old file is gone.
    if (!QFileInfo::exists(file) &&
        (!QDir().mkpath(folder) || !ProgramIconImage(64).save(file, "PNG")))
        return {};
    // Icon themes are searched by name, without folder or extension, so the name is returned and
    // not the path.
    return kProgramIconName;
}

}  // namespace lks::shell
