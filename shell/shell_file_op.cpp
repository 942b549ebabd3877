/*
 * Collects paths, then moves them to the trash or renames them one by one, showing each failure
 * and carrying on with the rest. Each operation first takes the whole list for itself, so a second
 * call without new paths does nothing. The result tells whether something was left undone, so
 * false is the good outcome.
 */
#include "shell/shell_file_op.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <algorithm>
#include <memory>

#include "platform/dialogs.h"
#include "platform/file_move.h"

namespace lks::shell {

namespace {

// Uses Qt's file-name encoding, so that the path has the same bytes QFile would use for this name.
std::filesystem::path PathOf(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// The progress window of a longer operation; none while not animated.
std::unique_ptr<QProgressDialog> Progress(bool animate, const QString& title, int count,
                                          QWidget* owner) {
    // An empty title also turns the window off, and callers must test the result for null.
    if (!animate || title.isEmpty()) return nullptr;
    auto progress = std::make_unique<QProgressDialog>(QString(), "Cancel", 0, count, owner);
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    // Work done within half a second shows no window.
    progress->setMinimumDuration(500);
    return progress;
}

}  // namespace

TShellFileOp::TShellFileOp(platform::Dialogs& dialogs, QWidget* owner)
    : QObject(owner), dialogs_(dialogs), owner_(owner) {}

void TShellFileOp::AddFile(const QString& path) {
    // The binary search relies on the list being sorted, and inserting at the place it finds keeps
    // it so.
    const auto at = std::lower_bound(files_.begin(), files_.end(), path);
    if (at != files_.end() && *at == path) return;
    files_.insert(at, path);
}

void TShellFileOp::ShowError(const std::string& text) {
    dialogs_.ShowMessage(
        {platform::MessageKind::Error, platform::Buttons::Ok, text, ProgressTitle.toStdString()});
}

bool TShellFileOp::Delete() {
    if (files_.isEmpty()) return false;
    allowUndo_ = true;
    // The list is emptied before the question, so answering No clears it too.
    const QStringList files = std::exchange(files_, {});

    if (!NoConfirmation) {
        const std::string question =
            files.size() == 1 ? "Are you sure you want to send '" +
                                    QFileInfo(files[0]).fileName().toStdString() + "' to the Trash?"
                              : "Are you sure you want to send these " +
                                    std::to_string(files.size()) + " items to the Trash?";
        const std::string title =
            files.size() == 1 ? "Confirm File Delete" : "Confirm Multiple File Delete";
        if (dialogs_.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                  question, title}) != platform::DialogResult::Yes)
            return true;
    }

    const auto progress = Progress(Animate, ProgressTitle, static_cast<int>(files.size()), owner_);
    bool left = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (progress) {
            progress->setLabelText("Moving " + QFileInfo(files[i]).fileName() + " to the Trash");
            // For a window-modal dialog setValue also processes events, which lets a click on
            // Cancel arrive before the test below. Files moved before a cancel stay in the trash.
            progress->setValue(static_cast<int>(i));
            if (progress->wasCanceled()) return true;
        }
        QFile file(files[i]);
        if (!file.moveToTrash()) {
            left = true;
            ShowError("Cannot move " + files[i].toStdString() +
                      " to the Trash: " + file.errorString().toStdString());
        }
    }
    return left;
}

bool TShellFileOp::Rename(const QString& newName) {
    if (files_.isEmpty()) return false;
    const QStringList files = std::exchange(files_, {});
    bool left = false;
    for (const QString& from : files) {
        // A bare name resolves in the file's own folder: "b.txt" for "/docs/a.txt" gives
        // "/docs/b.txt". With several files listed each one tries the same name, so the second
        // from one folder finds it taken and is left.
        const QString to =
            QFileInfo(newName).isAbsolute() ? newName : QFileInfo(from).dir().filePath(newName);
        const platform::MoveResult result =
            platform::MoveWithoutReplacing(PathOf(from), PathOf(to));
        if (result.outcome == platform::MoveOutcome::Moved) continue;
        left = true;
        // An existing target gets its own wording; other failures show the text of the error code.
        const std::string reason = result.outcome == platform::MoveOutcome::TargetExists
                                       ? "a file with the name you specified already exists"
                                       : result.error.message();
        ShowError("Cannot rename " + from.toStdString() + " to " + to.toStdString() + ": " +
                  reason + ".");
    }
    return left;
}

}  // namespace lks::shell
