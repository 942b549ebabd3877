#pragma once

// The program's help window: shows the help pages of the help folder, with Contents, Back,
// Forward and a word search over every page. One window serves the whole program; each request
// brings it to the front at the page asked for.

#include <QString>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QTextBrowser;

namespace lks::shell {

class HelpWindow final : public QWidget {
  public:
    static constexpr const char* kCaption = "Larkspur Help";

    explicit HelpWindow(QString folder, QWidget* parent = nullptr);

    // Shows a page of the help folder (with its section); false when it is not there.
    bool ShowPage(const QUrl& url);
    // The page shown, with its section.
    QUrl Page() const;
    // The text of the page shown.
    QString PageText() const;
    // Lists the pages that mention every word of the text.
    void Search(const QString& words);

  private:
    void ShowContents();

    QString folder_;
    QTextBrowser* browser_;
    QLineEdit* search_;
};

}  // namespace lks::shell
