/*
 * Shows the envelope print log in a table, opens a clicked entry in a pop-up panel and passes its
 * text to the clipboard or the envelope. The table, the letter tabs and the pop-up all work from
 * order_, a sorted list of pointers into the log, where table row n is order_[n]. Fill() builds
 * both together, so a new order has to go through SortBy(). Saving and printing bypass order_ and
 * take their text from the log itself. The log, dialogs and printer are held by reference and must
 * outlive the window.
 */
#include "shell/envelopes/envelope_print_log_form.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dialogs.h"
#include "shell/printer_routines.h"

namespace lks::shell {

namespace {

// An entry without lines yields an empty text, so it sorts ahead of the others and no letter tab
// can match it.
std::string FirstLine(const labels::EnvelopeLogEntry& entry) {
    return entry.lines.empty() ? std::string{} : entry.lines.front();
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    return button;
}

}  // namespace

TEnvPrtLogForm::TEnvPrtLogForm(Services services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("EnvPrtLogForm");
    setWindowTitle("Envelope Printing Log");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Click on a record to display the address", this));

    auto* tools = new QHBoxLayout;
    auto* close = Button(this, "CloseCMD", "Clo&se", "Exit this screen");
    auto* save = Button(this, "SaveCMD", " Save to File", "Save log to file");
    auto* print = Button(this, "PrintCMD", " &Print List ", "Print log file");
    tools->addWidget(close);
    tools->addWidget(save);
    tools->addWidget(print);
    auto* byLine = new QRadioButton(" First Line", this);
    auto* byDate = new QRadioButton(" Date", this);
    byLine->setObjectName("rgsort0");
    byDate->setObjectName("rgsort1");
    tools->addWidget(new QLabel(" Sort by ", this));
    tools->addWidget(byLine);
    tools->addWidget(byDate);
    tools->addStretch(1);
    layout->addLayout(tools);

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName("TabControl1");
    // Tab positions run from 0 for A to 25 for Z; the click handler below turns them back into
    // letters.
    for (char c = 'A'; c <= 'Z'; ++c) TabControl1->addTab(QString(QChar(c)));
    TabControl1->setExpanding(false);
    TabControl1->setUsesScrollButtons(true);
    layout->addWidget(TabControl1);

    DBGrid1 = new QTableWidget(0, 2, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setHorizontalHeaderLabels({"Line1", "Printed:"});
    DBGrid1->setColumnWidth(0, 250);
    DBGrid1->setColumnWidth(1, 150);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    layout->addWidget(DBGrid1, 1);

    pnlPopup = new QWidget(this);
    pnlPopup->setObjectName("pnlPopup");
    // The #pnlPopup selector ties the gradient to the object name set above, so the memo and the
    // buttons inside keep their own backgrounds.
    pnlPopup->setStyleSheet(
        "#pnlPopup { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 black, "
        "stop:1 blue); } #pnlPopup QLabel { color: white; }");
    pnlPopup->setAttribute(Qt::WA_StyledBackground);
    auto* popup = new QVBoxLayout(pnlPopup);
    lblDateTime = new QLabel(pnlPopup);
    lblDateTime->setObjectName("lblDateTime");
    Memo1 = new QPlainTextEdit(pnlPopup);
    Memo1->setObjectName("Memo1");
    popup->addWidget(lblDateTime);
    popup->addWidget(Memo1);
    auto* popupButtons = new QHBoxLayout;
    auto* hide = Button(pnlPopup, "HideCMD", " &Close ", "");
    auto* copy = Button(pnlPopup, "CopyCMD", "Copy to Clipboard", "");
    auto* toEnvelope = Button(pnlPopup, "ToEnvelopeCMD", "Place on Envelope", "");
    popupButtons->addWidget(hide);
    popupButtons->addWidget(copy);
    popupButtons->addWidget(toEnvelope);
    popup->addLayout(popupButtons);
    layout->addWidget(pnlPopup);
    // Stays hidden until ShowEntry() has filled it.
    pnlPopup->hide();

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(save, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(print, &QPushButton::clicked, this, [this] { PrintCMDClick(); });
    connect(byLine, &QRadioButton::clicked, this, [this] { SortBy(0); });
    connect(byDate, &QRadioButton::clicked, this, [this] { SortBy(1); });
    // The clicked signal also arrives for the tab that is already current, so the same letter can
    // be looked up again after scrolling away. Index 2 gives 'A' + 2, which is C.
    connect(TabControl1, &QTabBar::tabBarClicked, this,
            [this](int index) { GoToLetter(QChar('A' + index)); });
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int row, int) { ShowEntry(row); });
    connect(hide, &QPushButton::clicked, pnlPopup, &QWidget::hide);
    connect(copy, &QPushButton::clicked, this, [this] {
        Memo1->selectAll();
        // The clipboard gets the memo's whole present text, including edits made in the panel; the
        // selection above just shows what was copied.
        QApplication::clipboard()->setText(Memo1->toPlainText());
    });
    connect(toEnvelope, &QPushButton::clicked, this, [this] { ToEnvelopeCMDClick(); });

    // Checking a button from code does not emit clicked, so the first fill needs its own SortBy()
    // call.
    byDate->setChecked(true);
    SortBy(1);
    resize(460, 420);
}

void TEnvPrtLogForm::SortBy(int order) {
    sort_ = order;
    // The letters look up first lines, so the tabs are hidden while the table is in date order.
    TabControl1->setVisible(order == 0);
    Fill();
}

// Rebuilds the order from the log and then the table from the order. The pointers refer to the
// log's own entries, which must stay in place until the next fill.
void TEnvPrtLogForm::Fill() {
    order_.clear();
    for (const labels::EnvelopeLogEntry& entry : services_.log.Entries()) order_.push_back(&entry);
    // A stable sort leaves entries with equal keys in log order. First lines compare byte by byte,
    // so capitals come before small letters: "Young" sorts ahead of "adams".
    std::stable_sort(order_.begin(), order_.end(), [this](const auto* a, const auto* b) {
        return sort_ == 0 ? FirstLine(*a) < FirstLine(*b) : a->printed < b->printed;
    });
    DBGrid1->setRowCount(static_cast<int>(order_.size()));
    for (int row = 0; row < static_cast<int>(order_.size()); ++row) {
        const labels::EnvelopeLogEntry& entry = *order_[static_cast<std::size_t>(row)];
        // The table owns its items and deletes the one it held in this cell, so refilling after a
        // change of order does not pile them up.
        DBGrid1->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(FirstLine(entry))));
        DBGrid1->setItem(
            row, 1,
            new QTableWidgetItem(QString::fromStdString(labels::FormatLogTime(entry.printed))));
    }
}

// Scans from the top and stops at the first match. Case is ignored here although the sort respects
// it, and without a match the selection stays as it was.
void TEnvPrtLogForm::GoToLetter(QChar letter) {
    for (int row = 0; row < static_cast<int>(order_.size()); ++row) {
        const labels::EnvelopeLogEntry& entry = *order_[static_cast<std::size_t>(row)];
        const QString value = sort_ == 0
                                  ? QString::fromStdString(FirstLine(entry))
                                  : QString::fromStdString(labels::FormatLogTime(entry.printed));
        if (value.startsWith(letter, Qt::CaseInsensitive)) {
            DBGrid1->selectRow(row);
            return;
        }
    }
}

void TEnvPrtLogForm::ShowEntry(int row) {
    // Rows outside the current order are ignored, leaving the pop-up as it was.
    if (row < 0 || row >= static_cast<int>(order_.size())) return;
    const labels::EnvelopeLogEntry& entry = *order_[static_cast<std::size_t>(row)];
    QStringList lines;
    for (const std::string& line : entry.lines) lines << QString::fromStdString(line);
    Memo1->setPlainText(lines.join('\n'));
    lblDateTime->setText(QString::fromStdString(labels::FormatLogTime(entry.printed)));
    pnlPopup->show();
}

void TEnvPrtLogForm::SaveCMDClick() {
    const QString file = services_.askSaveFile(QString::fromStdString(services_.programDir));
    // An empty name means the save was cancelled.
    if (file.isEmpty()) return;
    try {
        services_.log.ExportToFile(file.toStdString());
    } catch (const std::exception& e) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
    }
}

void TEnvPrtLogForm::PrintCMDClick() {
    QStringList lines;
    for (const std::string& line : services_.log.ExportLines())
        lines << QString::fromStdString(line);
    PrintTextLines(services_.dialogs, services_.printer, lines);
}

// Sends the memo's text rather than the log entry, so edits made in the pop-up reach the envelope
// while the log keeps its lines. An empty memo is sent as one empty line.
void TEnvPrtLogForm::ToEnvelopeCMDClick() {
    services_.placeOnEnvelope(Memo1->toPlainText().split('\n'));
    accept();
}

}  // namespace lks::shell
