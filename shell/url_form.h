#pragma once

#include <QDialog>

#include "platform/file_version.h"
#include "shell/url_label.h"

class QPlainTextEdit;
class QPushButton;

namespace lks::shell {

// The support link: "mailto:" + the address + "?subject=LKS_version_" + major.minor + "." +
// release + "_Help", every part encoded.
QUrl SupportMailUrl(const QString& address, const platform::FileVersionInfo& version);

// "Contact Bramblewood Software": the maker's e-mail and web links, telephone numbers and
// address. Modeless; it frees itself when closed.
class TURLform : public QDialog {
  public:
    TURLform(const platform::FileVersionInfo& version, QWidget* parent = nullptr,
             UrlOpener open = DesktopUrlOpener());

    TURLlabel* EmailLabel;
    TURLlabel* WebLabel;
    QPlainTextEdit* Memo1;
    QPushButton* CloseButton;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lks::shell
