/*
 * Builds a notice label, a read-only text view and a status line, and fills them when a document
 * is opened. OpenDocument picks by file suffix: a .txt file replaces the text and the remembered
 * name, while another kind changes the notice alone. RefreshStatusLine reads the caret, so it runs
 * after the text is set.
 */
#include "shell/placeholder_document_window.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "addresses/pick_lists.h"

namespace lks::shell {

PlaceholderDocumentWindow::PlaceholderDocumentWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("MemoForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    notice_ = new QLabel(
        "  Letters are written here once the letter editor is part of Larkspur. "
        "Plain-text documents can be viewed meanwhile.",
        this);
    notice_->setWordWrap(true);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("RtRichText1");
    text_->setReadOnly(true);
    status_ = new QLabel(this);
    status_->setObjectName("StatusBar1");
    layout->addWidget(notice_);
    layout->addWidget(text_, 1);
    layout->addWidget(status_);
    RefreshStatusLine();
}

void PlaceholderDocumentWindow::OpenDocument(const std::string& file) {
    const QString name = QString::fromStdString(file);
    if (QFileInfo(name).suffix().compare("txt", Qt::CaseInsensitive) != 0) {
        notice_->setText("  " + QFileInfo(name).fileName() +
                         " is a rich-text document: it opens once the letter editor is part of "
                         "Larkspur.");
        return;
    }
    QStringList lines;
    // When the read yields no value, an empty list stands in: the view goes blank and the file's
    // name is still remembered.
    for (const std::string& line : addresses::ReadPickList(file).value_or(addresses::PickList()))
        lines << QString::fromStdString(line);
    text_->setPlainText(lines.join('\n'));
    lastFileName_ = file;
    notice_->setText("  " + QFileInfo(name).fileName());
    RefreshStatusLine();
}

void PlaceholderDocumentWindow::RefreshStatusLine() {
    const QTextCursor caret = text_->textCursor();
    // Blocks count from 0, so a caret in the first block shows Line: 1.
    status_->setText(QString("  Page: 1    Line: %1").arg(caret.blockNumber() + 1));
}

QString PlaceholderDocumentWindow::Text() const {
    return text_->toPlainText();
}

}  // namespace lks::shell
