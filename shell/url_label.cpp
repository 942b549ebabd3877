/*
 * Gives a label the behaviour of a link. A left press keeps the caption's colour and shows
 * ActiveColor; the release puts the colour back and calls Click if the pointer is still over the
 * label, so dragging off cancels. Click hands the link to open_, by default the desktop's handler.
 * The context menu exists once Loaded or SetPopupMenu has supplied one.
 */
#include "shell/url_label.h"

#include "shell/mailto_link.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace lks::shell {

UrlOpener DesktopUrlOpener() {
    return [](const QUrl& url) { return OpenLink(url); };
}

TURLlabel::TURLlabel(QWidget* parent, UrlOpener open) : QLabel(parent), open_(std::move(open)) {
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    SetTextColor(Qt::blue);
}

void TURLlabel::SetTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void TURLlabel::SetURL(const QString& url) {
    url_ = url;
    // A label with no name and no caption passes this test too, as both strings are empty.
    if (text() == objectName()) setText(url);
}

void TURLlabel::Loaded() {
    if (!(Options & ofPopupMenu) || popupMenu_) return;
    popupMenu_ = new QMenu(this);  // owned by the label
    popupMenu_->addAction("Copy URL", this, [this] { QApplication::clipboard()->setText(text()); });
}

void TURLlabel::Click() {
    QString target = url_.trimmed();
    if (target.isEmpty()) target = text().trimmed();
    if (target.isEmpty() || !open_) return;
    open_(QUrl::fromUserInput(target));
}

void TURLlabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        savedColor_ = palette().color(QPalette::WindowText);
        SetTextColor(ActiveColor);
    }
    QLabel::mousePressEvent(event);
}

void TURLlabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // savedColor_ stays invalid until the first left press, so a release with no press before
        // it leaves the colour alone.
        if (savedColor_.isValid()) SetTextColor(savedColor_);
        if (rect().contains(event->position().toPoint())) Click();
    }
    QLabel::mouseReleaseEvent(event);
}

void TURLlabel::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu_) {
        popupMenu_->popup(event->globalPos());
        event->accept();
        return;
    }
    QLabel::contextMenuEvent(event);
}

}  // namespace lks::shell
