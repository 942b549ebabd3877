#pragma once

// The parts the import and export wizards are built of alike: a row's push button, the file
// row, the statistics page and the status and buttons under the pages.

#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace lks::transfer {

// A push button with the caption added to the row.
QPushButton* AddButton(QHBoxLayout& row, const QString& caption);

// "File:" over a file box with "&Browse..." beside it.
struct FileRow {
    QLineEdit* file = nullptr;
    QPushButton* browse = nullptr;
};
FileRow AddFileRow(QVBoxLayout& layout);

// The last page: "Statistics:" over a read-only text, which is answered.
QPlainTextEdit* AddStatisticsPage(QStackedWidget& pages);

// Under the pages: the status line, then the run button and "&Close", which accepts the dialog.
struct WizardFooter {
    QLabel* status = nullptr;
    QPushButton* run = nullptr;
};
WizardFooter AddWizardFooter(QDialog& dialog, QVBoxLayout& layout, const QString& runCaption);

}  // namespace lks::transfer
