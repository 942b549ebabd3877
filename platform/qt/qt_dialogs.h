#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/dialogs.h"

namespace lks::platform {

// Dialogs shown as QMessageBox, owned by and modal to the window the user works in (the
// active modal dialog or the active window; while none is active, the window that owned the
// box before, when it is still shown), else the parent. Line breaks are normalised
// only here, when shown.
class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent = nullptr);

    void SetParent(QWidget* parent) { parent_ = parent; }

    DialogResult ShowMessage(const MessageRequest& request) override;
    // A non-native folder dialog, so that the status text can stand above the folders.
    std::optional<std::string> ChooseFolder(const FolderRequest& request) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;
    std::vector<std::string> ChooseFiles(const FileRequest& request) override;

  private:
    QWidget* Owner();

    QPointer<QWidget> parent_;
    // The window that owned the last box.
    QPointer<QWidget> lastOwner_;
};

}  // namespace lks::platform
