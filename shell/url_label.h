#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <functional>

#include <QMenu>

namespace lks::shell {

enum TOptionFlag : unsigned { ofPopupMenu = 1 };
using TOptionFlags = unsigned;

// Opens a link with the desktop's handler for it; true when it was handed over.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener DesktopUrlOpener();

// A label that opens a link when clicked: blue, underlined, with a pointing-hand cursor, in
// ActiveColor while the left button is down, with a "Copy URL" menu.
class TURLlabel : public QLabel {
  public:
    explicit TURLlabel(QWidget* parent = nullptr, UrlOpener open = DesktopUrlOpener());

    QString URL() const { return url_; }
    // Stores the link; while the caption still equals the label's name it shows the link.
    void SetURL(const QString& url);

    QColor ActiveColor{128, 0, 128};
    TOptionFlags Options = ofPopupMenu;

    // To call once the label's properties are set: makes the "Copy URL" menu when Options
    // asks for one and no menu is assigned.
    void Loaded();
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    // Opens the trimmed URL, or the trimmed caption when URL is empty; nothing when both are
    // blank.
    void Click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void SetTextColor(const QColor& color);

    UrlOpener open_;
    QString url_;
    QPointer<QMenu> popupMenu_;
    QColor savedColor_;
};

}  // namespace lks::shell
