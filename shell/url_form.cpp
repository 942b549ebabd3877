/*
 * Builds the contact window: a mail link whose subject carries the program version, a web link,
 * and a read-only box with phone, fax and postal address. The window paints its own blue gradient,
 * and its text labels are white to stand out on it.
 */
#include "shell/url_form.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "shell/core/maker_info.h"
#include "shell/gradient.h"
#include "shell/mailto_link.h"

namespace lks::shell {

namespace {

// The palette is copied, changed and set back, so only the text colour differs from the label's
// defaults.
QLabel* WhiteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);  // owned by the parent
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    return label;
}

}  // namespace

QUrl SupportMailUrl(const QString& address, const platform::FileVersionInfo& version) {
    const QString subject = QString::fromStdString("LKS_version_" + platform::VersionText(version) +
                                                   "." + platform::ReleaseText(version) + "_Help");
    // An empty URL stands in when no mail link can be built, so the caller needs no error path.
    return MailtoUrl({}, address, subject).value_or(QUrl());
}

TURLform::TURLform(const platform::FileVersionInfo& version, QWidget* parent, UrlOpener open)
    : QDialog(parent) {
    // Closing deletes the window, so it must be created with new, and pointers to it or its labels
    // are dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QString("Contact ") + kMakerName);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WhiteLabel("If you have problems, Email us at:", this));
    // Gets a copy of the opener; the web label further down takes the original by move, so `open`
    // must not be used after that.
    EmailLabel = new TURLlabel(this, open);
    EmailLabel->setText(kSupportEmail);
    // The label shows the bare address while the link behind it holds the full mail URL,
    // percent-encoded.
    EmailLabel->SetURL(SupportMailUrl(kSupportEmail, version).toString(QUrl::FullyEncoded));
    EmailLabel->Loaded();
    layout->addWidget(EmailLabel);
    layout->addWidget(WhiteLabel("or visit our web site FAQ's at:", this));
    WebLabel = new TURLlabel(this, std::move(open));
    WebLabel->setText(kWebSite);
    WebLabel->Loaded();
    layout->addWidget(WebLabel);
    layout->addWidget(WhiteLabel("Help is available by pressing the F1 key", this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QString("Voice: ") + kVoicePhone + "\nFax: " + kFaxPhone + "\n\n" +
                        kPostalAddress);
    layout->addWidget(Memo1);
    CloseButton = new QPushButton(" &Close ", this);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(CloseButton);
}

// Paints the full size at each call, whatever part was exposed, so the gradient always spans the
// window after a resize.
void TURLform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBlueFormGradient(painter, size());
}

}  // namespace lks::shell
