/*
 * Shows a small dialog with a link to the postal address verification page. The form builds its
 * text, link and button, and leaves painting, opening the page and showing help to the shell. The
 * panel, the link and the form keep references to that shell, so it must outlive them.
 */
#include "addresses/forms/web_zip_form.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace lks::addresses {

namespace {

// The gradient panel behind the form's text.
class GradientPanel : public QWidget {
  public:
    GradientPanel(TZipShell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {}

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        shell_.PaintFormGradient(painter, size());
    }

  private:
    TZipShell& shell_;
};

}  // namespace

// The label's text is also the address it opens, so changing the text changes the target.
TZipLinkLabel::TZipLinkLabel(const QString& url, TZipShell& shell, QWidget* parent)
    : QLabel(url, parent), shell_(shell) {
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setStyleSheet(QStringLiteral("color: yellow;"));
}

// The link opens on release, and only with the pointer still over the label, so the user can back
// out of a click by dragging away first.
void TZipLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        shell_.OpenUrl(QUrl(text().trimmed()));
    QLabel::mouseReleaseEvent(event);
}

TWebZipForm::TWebZipForm(TZipShell& shell, QWidget* parent) : QDialog(parent), shell_(shell) {
    setObjectName(QStringLiteral("WebZipForm"));
    setWindowTitle(QStringLiteral("Web Zip + 4 Verification"));
    auto* panel = new GradientPanel(shell_, this);
    panel->setObjectName(QStringLiteral("GradPanel1"));
    // The text and the link are children of the panel, so they are drawn over its gradient.
    auto* text = new QLabel(
        QStringLiteral("If you have an default internet browser configured on your system, you "
                       "can use the link below to use the US Post Office Address Verification "
                       "Service."),
        panel);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: white;"));
    auto* link = new TZipLinkLabel(QString::fromLatin1(kZipVerificationUrl), shell_, panel);
    link->setObjectName(QStringLiteral("URLlabel1"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(text);
    panelLayout->addWidget(link);

    auto* close = new QPushButton(QStringLiteral(" &Close "), this);
    close->setObjectName(QStringLiteral("CloseCMD"));
    connect(close, &QPushButton::clicked, this, [this] { done(kZipFormCancel); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(close, 0, Qt::AlignRight);
    // HelpContents is the platform's standard help key, for example F1 on Windows.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { shell_.ShowHelpTopic(kHelpContext); });
}

}  // namespace lks::addresses
