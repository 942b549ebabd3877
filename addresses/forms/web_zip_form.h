#pragma once

#include "addresses/forms/zip_form_services.h"

#include <QDialog>
#include <QLabel>

class QPushButton;

namespace lks::addresses {

// The postal service's ZIP+4 verification page, which the link label opens.
inline constexpr const char* kZipVerificationUrl =
    "https://tools.usps.com/zip-code-lookup.htm?byaddress";

// A label that opens its caption as a link when clicked.
class TZipLinkLabel : public QLabel {
  public:
    TZipLinkLabel(const QString& url, TZipShell& shell, QWidget* parent);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TZipShell& shell_;
};

// "Web Zip + 4 Verification": points the user to the postal service's verification page.
// Ends with kZipFormCancel.
class TWebZipForm : public QDialog {
  public:
    static constexpr int kHelpContext = 4;

    explicit TWebZipForm(TZipShell& shell, QWidget* parent = nullptr);

  private:
    TZipShell& shell_;
};

}  // namespace lks::addresses
