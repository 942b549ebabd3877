#include "shell/desktop_help_viewer.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include "platform/dialogs.h"

// The pages live in a static library: nothing else would pull them into the program.
static void InitHelpResources() {
    Q_INIT_RESOURCE(help);
}

namespace lks::shell {

DesktopHelpViewer::DesktopHelpViewer(QString folder, platform::Dialogs& dialogs)
    : folder_(std::move(folder)),
      dialogs_(dialogs),
      open_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    InitHelpResources();
}

namespace {

constexpr const char* kStampName = "pages.stamp";

// What the program's own pages are: a digest of them all, which changes with any page.
QByteArray OwnPagesStamp(const QStringList& sources) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString& source : sources) {
        QFile page(source);
        if (page.open(QIODevice::ReadOnly)) {
            digest.addData(source.toUtf8());
            digest.addData(page.readAll());
        }
    }
    return digest.result().toHex();
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

std::vector<std::string> DesktopHelpViewer::OwnFileNames() {
    InitHelpResources();
    std::vector<std::string> names = {kStampName};
    for (const QString& page : QDir(":/help").entryList(QDir::Files))
        names.push_back(page.toStdString());
    return names;
}

void DesktopHelpViewer::EnsurePages() {
    if (loaded_) return;
    loaded_ = true;
    QDir dir(folder_);
    dir.mkpath(".");
    QStringList sources;
    for (QDirIterator it(":/help"); it.hasNext();) sources << it.next();
    sources.sort();
    const QByteArray stamp = OwnPagesStamp(sources);
    const QString stampFile = dir.filePath(kStampName);
    // The folder holds the program's own pages when it says so, or when it holds none yet:
    // those are brought up to this version. Pages installed otherwise stay; only missing ones
    // are added to them.
    const bool own = QFileInfo::exists(stampFile) || !QFileInfo::exists(dir.filePath("index.html"));
    const bool refresh = own && ReadAll(stampFile) != stamp;
    for (const QString& source : sources) {
        const QString target = dir.filePath(QFileInfo(source).fileName());
        const bool missing = !QFileInfo::exists(target);
        if (!missing && !(refresh && ReadAll(target) != ReadAll(source))) continue;
        if (!missing) QFile::remove(target);
        if (QFile::copy(source, target))
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (refresh) {
        QSaveFile out(stampFile);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(stamp);
            out.commit();
        }
    }
    // The program's own map first; the folder's lines take their place where they differ.
    ReadMap(":/help/contexts.map");
    ReadMap(dir.filePath("contexts.map"));
}

void DesktopHelpViewer::ReadMap(const QString& path) {
    QFile map(path);
    if (!map.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream in(&map);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        bool number = false;
        const int context = parts.value(0).toInt(&number);
        const QString page = parts.value(1);
        // Only pages of the help folder itself.
        if (number && !page.isEmpty() && !page.contains('/') && !page.contains(".."))
            contexts_[context] = page;
    }
}

QUrl DesktopHelpViewer::TopicUrl(int context) {
    EnsurePages();
    const auto found = contexts_.find(context);
    const QString page = found != contexts_.end() ? found->second : QString("index.html");
    const QString file = page.section('#', 0, 0);
    QUrl url = QUrl::fromLocalFile(QDir(folder_).filePath(file));
    if (page.contains('#')) url.setFragment(page.section('#', 1));
    return url;
}

void DesktopHelpViewer::Open(const QUrl& url) {
    if (!open_(url))
        dialogs_.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok,
             std::string(kNotOpenedText) + "\r\n\r\n" +
                 (url.isLocalFile() ? url.toLocalFile() : url.toString()).toStdString()});
}

void DesktopHelpViewer::ShowContents() {
    EnsurePages();
    Open(QUrl::fromLocalFile(QDir(folder_).filePath("index.html")));
}

void DesktopHelpViewer::ShowSearch() {
    EnsurePages();
    Open(QUrl::fromLocalFile(QDir(folder_).filePath("search.html")));
}

void DesktopHelpViewer::ShowTopic(int context) {
    Open(TopicUrl(context));
}

}  // namespace lks::shell
