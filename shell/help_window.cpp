/*
 * Shows local HTML help pages in a text browser and finds pages by the words they contain.
 * Requests for a page, Contents among them, go through ShowPage, which checks that the file
 * exists, sets the window's modality, loads the page and raises the window. Search reads the page
 * files anew and puts a generated list of links into the same browser, where clicking a link opens
 * the page without passing through ShowPage. The browser's history drives the Back and Forward
 * buttons.
 */
#include "shell/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace lks::shell {

namespace {

// Search leaves this page out of its results, and ShowPage puts the cursor in the search box when
// it is opened.
constexpr const char* kSearchPage = "search.html";

struct PageWords {
    QString title;
    QString text;
};

// Yields the title and the plain text of a page, so that a search matches the wording and not the
// markup. A file that can't be opened gives empty strings, which no search word matches; a page
// without a title element goes by its file name, so printing.html is called printing.
PageWords ReadPage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString html = QString::fromUtf8(file.readAll());
    static const QRegularExpression title("<title>(.*)</title>",
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = title.match(html);
    QString name = match.hasMatch() ? match.captured(1) : QFileInfo(path).completeBaseName();
    name.remove("Larkspur Help: ");
    return {name, QTextDocumentFragment::fromHtml(html).toPlainText()};
}

}  // namespace

HelpWindow::HelpWindow(QString folder, QWidget* parent)
    : QWidget(parent, Qt::Window),
      folder_(std::move(folder)),
      browser_(new QTextBrowser(this)),
      search_(new QLineEdit(this)) {
    setObjectName("HelpWindow");
    setWindowTitle(kCaption);
    // The program ends with its main window, help or no help.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(760, 640);
    auto* tools = new QToolBar(this);
    QAction* contents = tools->addAction("&Contents", this, [this] { ShowContents(); });
    contents->setObjectName("ContentsCMD");
    QAction* back = tools->addAction("&Back", browser_, &QTextBrowser::backward);
    back->setObjectName("BackCMD");
    QAction* forward = tools->addAction("&Forward", browser_, &QTextBrowser::forward);
    forward->setObjectName("ForwardCMD");
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // Both start disabled because the browser has no history yet; from here on its signals switch
    // them.
    back->setEnabled(false);
    forward->setEnabled(false);
    tools->addSeparator();
    tools->addWidget(new QLabel(" Search: ", this));
    search_->setObjectName("edSearch");
    search_->setPlaceholderText("a word, then Enter");
    search_->setClearButtonEnabled(true);
    tools->addWidget(search_);
    connect(search_, &QLineEdit::returnPressed, this, [this] { Search(search_->text()); });
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenExternalLinks(true);
    browser_->setSearchPaths({folder_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(browser_);
}

bool HelpWindow::ShowPage(const QUrl& url) {
    // toLocalFile drops the section, so index.html#top is checked as index.html. A missing page
    // returns before the window is touched.
    if (!url.isLocalFile() || !QFileInfo::exists(url.toLocalFile())) return false;
    // Over a modal window the pages are read as in one: on top, and answering the user.
    // A page chosen in this window keeps it as it is.
    const QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal == this      ? windowModality()
                                      : modal != nullptr ? Qt::ApplicationModal
                                                         : Qt::NonModal;
    if (windowModality() != wanted) {
        // Qt applies a new modality only to a hidden window, so it is hidden here and shown again
        // below.
        hide();
        setWindowModality(wanted);
    }
    browser_->setSource(url);
    // A section: the page scrolls to it (setSource does when the page was already shown).
    if (url.hasFragment()) browser_->scrollToAnchor(url.fragment());
    show();
    // show() alone leaves a minimised window minimised.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (QFileInfo(url.toLocalFile()).fileName() == kSearchPage) search_->setFocus();
    return true;
}

QUrl HelpWindow::Page() const {
    return browser_->source();
}

QString HelpWindow::PageText() const {
    return browser_->toPlainText();
}

void HelpWindow::ShowContents() {
    ShowPage(QUrl::fromLocalFile(QDir(folder_).filePath("index.html")));
}

void HelpWindow::Search(const QString& words) {
    // Runs of blanks collapse, so "  mini   label " gives the two words mini and label. Blank
    // input leaves the current page in place.
    const QStringList wanted = words.simplified().split(' ', Qt::SkipEmptyParts);
    if (wanted.isEmpty()) return;
    std::vector<std::pair<QString, QString>> found;  // title, page
    const QDir dir(folder_);
    for (const QString& name : dir.entryList({"*.html"}, QDir::Files, QDir::Name)) {
        if (name == kSearchPage) continue;
        const PageWords page = ReadPage(dir.filePath(name));
        // A page counts only when each word occurs somewhere in its text, in any order and also
        // inside longer words: "lab" finds "Labels".
        bool all = true;
        for (const QString& word : wanted)
            all = all && page.text.contains(word, Qt::CaseInsensitive);
        if (all) found.emplace_back(page.title, dir.filePath(name));
    }
    QString html = "<h1>Search</h1><p>Pages that mention <b>" + words.simplified().toHtmlEscaped() +
                   "</b>:</p>";
    if (found.empty()) {
        html +=
            "<p>No page mentions it. Try a shorter word, or open the "
            "<a href=\"" +
            QUrl::fromLocalFile(dir.filePath("index.html")).toString() + "\">Contents</a>.</p>";
    } else {
        html += "<ul>";
        for (const auto& [title, path] : found)
            html += "<li><a href=\"" + QUrl::fromLocalFile(path).toString() + "\">" +
                    title.toHtmlEscaped() + "</a></li>";
        html += "</ul>";
    }
    browser_->setHtml(html);
}

}  // namespace lks::shell
