#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// The title of the progress window of the program's file operations.
inline constexpr const char* kFileOperationsTitle = "Larkspur File Operations";

// The shell's file operations on a list of files: delete to the trash (after asking, unless
// NoConfirmation) and rename, with a progress window titled ProgressTitle while Animate is
// on. Every operation empties the list.
class TShellFileOp : public QObject {
  public:
    explicit TShellFileOp(platform::Dialogs& dialogs, QWidget* owner = nullptr);

    bool FilesOnly = false;
    bool NoConfirmation = false;
    bool AutoMakeDir = false;
    bool RenameOnCollision = false;
    bool Animate = true;
    QString ProgressTitle = kFileOperationsTitle;

    // Adds a path to the list, which stays sorted and holds each path once.
    void AddFile(const QString& path);
    const QStringList& Files() const { return files_; }
    // Whether deletions can be undone (they go to the trash); Delete turns it on for good.
    bool AllowUndo() const { return allowUndo_; }

    // Moves the listed files to the trash. True when any of them is left: the user said No or
    // cancelled, or one could not be moved (each such failure is shown). Nothing listed:
    // nothing is shown and the result is false.
    bool Delete();
    // Renames the listed file to `newName` (a full path, or a name in the file's own folder).
    // An existing file of that name is never replaced. True when a file was left as it was
    // (each failure is shown); false for an empty list.
    bool Rename(const QString& newName);

  private:
    void ShowError(const std::string& text);

    platform::Dialogs& dialogs_;
    QPointer<QWidget> owner_;
    QStringList files_;
    bool allowUndo_ = false;
};

}  // namespace lks::shell
