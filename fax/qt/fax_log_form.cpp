/*
 * Shows fax log lines in a list that can be saved or printed, and asks for the recipient and phone
 * when a fax is sent again. The form starts out as a plain result list with a choice of when to
 * show it; UseHistory turns it into a history browser by hiding that choice and revealing the
 * delete, re-send and view commands. In history mode the list rows match the history's lines one
 * to one, so a row number serves as an index into them. The commands first move the selection to
 * the entry's file line, then act on the history, and deletions refill the list.
 */
#include "fax/qt/fax_log_form.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "fax/fax_logs.h"
#include "fax/qt/fax_vu_form.h"
#include "platform/dialogs.h"
#include "platform/qt/help_request.h"

namespace lks::fax {

// The fields start with the values found in the log, and the user may correct either before
// sending.
TResendFaxDataForm::TResendFaxDataForm(const std::string& recipient, const std::string& phone,
                                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(" Re-send fax");
    auto* layout = new QFormLayout(this);
    edName = new QLineEdit(QString::fromStdString(recipient), this);
    edNumber = new QLineEdit(QString::fromStdString(phone), this);
    layout->addRow("Recipient: ", edName);
    layout->addRow("Phone: ", edNumber);
    auto* buttons = new QDialogButtonBox(this);
    auto* accept = buttons->addButton(" &Send Fax ", QDialogButtonBox::AcceptRole);
    accept->setObjectName("AcceptCMD");
    buttons->addButton(" Cancel ", QDialogButtonBox::RejectRole)->setObjectName("CancelCMD");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

// Both getters trim the text, so input made up only of spaces comes back empty.
std::string TResendFaxDataForm::Recipient() const {
    return edName->text().trimmed().toStdString();
}

std::string TResendFaxDataForm::Phone() const {
    return edNumber->text().trimmed().toStdString();
}

TFaxLogVuForm::TFaxLogVuForm(platform::Dialogs& dialogs, const std::string& programDir,
                             int whenShowFaxLog, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), programDir_(programDir) {
    setObjectName("FaxLogVuForm");
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    deleteMenu_ = menus->addMenu("&Delete");
    deleteMenu_->addAction("Delete  &Current Item", this, &TFaxLogVuForm::DeleteCurrentItem1Click);
    deleteMenu_->addAction("Delete &All Items", this, &TFaxLogVuForm::DeleteAllItems1Click);
    // The delete menu needs a history to work on, so it stays hidden until UseHistory.
    deleteMenu_->menuAction()->setVisible(false);
    QAction* help = menus->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menus);

    auto* tools = new QHBoxLayout;
    // Creates a button, names it and adds it to the row; returning it lets the caller hide it at
    // once. The object names matter, since UseHistory and SetPrintLines find the buttons by them.
    auto button = [&](const char* name, const char* caption, void (TFaxLogVuForm::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        tools->addWidget(b);
        return b;
    };
    button("SaveCMD", "Save Log", &TFaxLogVuForm::SaveCMDClick);
    button("PrintCMD", "Print Log", &TFaxLogVuForm::PrintCMDClick)->setVisible(false);
    button("SendCMD", " &Re-send Fax ", &TFaxLogVuForm::SendCMDClick)->setVisible(false);
    button("ViewCMD", " &View Fax ", &TFaxLogVuForm::ViewCMDClick)->setVisible(false);
    tools->addStretch();
    auto* close = new QPushButton("&Close ", this);
    close->setObjectName("CloseCMD");
    // Close accepts the dialog, so leaving with this button gives the result Accepted.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    tools->addWidget(close);
    layout->addLayout(tools);

    rgShowResults_ = new QGroupBox(" Show These Results ", this);
    auto* radios = new QHBoxLayout(rgShowResults_);
    showGroup_ = new QButtonGroup(this);
    const char* names[] = {"Always", "On Fail", "Never"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(names[i], rgShowResults_);
        // The button id is the stored setting: 0 for Always, 1 for On Fail, 2 for Never.
        showGroup_->addButton(radio, i);
        radios->addWidget(radio);
    }
    // A setting outside 0 to 2 has no button, so nothing is checked and WhenShowFaxLog then
    // returns -1.
    if (auto* chosen = showGroup_->button(whenShowFaxLog)) chosen->setChecked(true);
    layout->addWidget(rgShowResults_);

    lbFaxName_ = new QListWidget(this);
    lbFaxName_->setObjectName("lbFaxName");
    layout->addWidget(lbFaxName_, 1);
}

// Replaces the whole list, so the earlier selection is lost.
void TFaxLogVuForm::ShowLines(const std::vector<std::string>& lines) {
    lbFaxName_->clear();
    for (const std::string& line : lines) lbFaxName_->addItem(QString::fromStdString(line));
}

// The form keeps only a pointer to the history, which must therefore outlive its use here. The
// line limit is used just for the wording of PurgeNote.
void TFaxLogVuForm::UseHistory(FaxHistory& history, int maxFaxLogLines, Resend resend) {
    history_ = &history;
    maxFaxLogLines_ = maxFaxLogLines;
    resend_ = std::move(resend);
    rgShowResults_->setVisible(false);
    platform::SetHelpContext(*this, kHistoryHelpContext);
    deleteMenu_->menuAction()->setVisible(true);
    findChild<QPushButton*>("SendCMD")->setVisible(true);
    findChild<QPushButton*>("ViewCMD")->setVisible(true);
    Refill();
}

// Still answers in history mode, where the hidden group keeps the choice given to the constructor.
int TFaxLogVuForm::WhenShowFaxLog() const {
    return showGroup_->checkedId();
}

// Without a history this does nothing, which leaves lines set through ShowLines in place.
void TFaxLogVuForm::Refill() {
    if (history_ != nullptr) ShowLines(history_->Lines());
}

// An entry can take several rows, and the user may have picked any of them. This finds the row
// that holds the entry's file, makes it current and returns its index, or a negative number when
// nothing is selected. Without a history the row is returned unchanged.
int TFaxLogVuForm::SelectFileLine() {
    const int row = lbFaxName_->currentRow();
    if (row < 0 || history_ == nullptr) return row;
    const int line = static_cast<int>(history_->FileLineOf(static_cast<std::size_t>(row)));
    lbFaxName_->setCurrentRow(line);
    return line;
}

void TFaxLogVuForm::SendCMDClick() {
    const int line = SelectFileLine();
    // No selection and an archive file that cannot be found both end in an empty value, so one
    // message covers both.
    const auto file =
        line < 0 ? std::nullopt : history_->ArchiveFileOf(history_->Lines()[std::size_t(line)]);
    if (!file) {
        dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                              "fax file name not selected, or file has been deleted"});
        return;
    }
    const std::size_t next = std::size_t(line) + 1;
    const ResendData data =
        ParseResendLine(next < history_->Lines().size() ? history_->Lines()[next] : "");
    TResendFaxDataForm ask(data.recipient, data.phone, this);
    // A blank phone counts as cancelling, without a message; a blank recipient is let through.
    if (ask.exec() != QDialog::Accepted || ask.Phone().empty()) return;
    // Sending is left to the callback given to UseHistory; with an empty one, nothing happens
    // after the dialog.
    if (resend_) resend_(file->string(), ask.Phone(), ask.Recipient());
}

void TFaxLogVuForm::ViewCMDClick() {
    const int line = SelectFileLine();
    if (line < 0) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "select a fax file name first"});
        return;
    }
    const auto file = history_->ArchiveFileOf(history_->Lines()[std::size_t(line)]);
    if (!file) {
        dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                              "fax file name not selected, or file has been deleted"});
        return;
    }
    // The viewer is modal and lives on the stack, so it is gone once this command returns.
    TFaxVuForm viewer(this);
    viewer.FaxViewer().SetFileName(QString::fromStdString(file->string()));
    // The Yes result asks for a re-send. The selection already rests on the file line, so
    // SendCMDClick picks up the same entry and looks its file up again.
    if (viewer.exec() == TFaxVuForm::kResultYes) SendCMDClick();
}

// The bounds come from whole-number division of the line limit by 4 and by 3: a limit of 1000
// reads as "250 to 333 items".
std::string TFaxLogVuForm::PurgeNote() const {
    return "The Fax Log is purged automatically according to the settings in Preferences "
           "(currently " +
           std::to_string(maxFaxLogLines_ / 4) + " to " + std::to_string(maxFaxLogLines_ / 3) +
           " items)\r\n\r\n";
}

void TFaxLogVuForm::DeleteCurrentItem1Click() {
    // Checked ahead of SelectFileLine, so the line passed to DeleteEntry comes from a real row.
    if (lbFaxName_->currentRow() < 0) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "Select an item first"});
        return;
    }
    // Moving the selection before asking shows the user which entry the question is about; it
    // stays there even when the answer is not Yes.
    const int line = SelectFileLine();
    if (dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                              PurgeNote() +
                                  "Do you want to delete the selected item and it's associated "
                                  "file?\r\n"}) != platform::DialogResult::Yes)
        return;
    // The history changes first and the list is rebuilt from it, because the old row numbers no
    // longer match its lines.
    history_->DeleteEntry(std::size_t(line));
    Refill();
}

void TFaxLogVuForm::DeleteAllItems1Click() {
    if (history_ == nullptr) return;
    if (dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                              PurgeNote() +
                                  "Do you want to delete ALL history list items and their "
                                  "associated files?\r\n"}) != platform::DialogResult::Yes)
        return;
    history_->DeleteAll();
    Refill();
}

// The print button is visible only while there is a function to call; passing an empty one hides
// it again.
void TFaxLogVuForm::SetPrintLines(std::function<void(const std::vector<std::string>&)> print) {
    printLines_ = std::move(print);
    findChild<QPushButton*>("PrintCMD")->setVisible(static_cast<bool>(printLines_));
}

void TFaxLogVuForm::PrintCMDClick() {
    if (!printLines_) return;
    // The lines are taken from the list widget rather than the history, so printing works the same
    // for a result list and gives what is on screen.
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(lbFaxName_->count()));
    for (int i = 0; i < lbFaxName_->count(); ++i)
        lines.push_back(lbFaxName_->item(i)->text().toStdString());
    printLines_(lines);
}

void TFaxLogVuForm::SaveCMDClick() {
    platform::FileRequest request;
    request.save = true;
    request.title = "Save Log File";
    request.folder = programDir_;
    // A result log is offered under its usual name, while a history starts with an empty name, so
    // the user has to type one.
    request.file_name = history_ != nullptr ? "" : kFaxResultLogName;
    const auto chosen = dialogs_.ChooseFile(request);
    // Cancelling the file dialog writes nothing.
    if (!chosen) return;
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(lbFaxName_->count()));
    for (int i = 0; i < lbFaxName_->count(); ++i)
        lines.push_back(lbFaxName_->item(i)->text().toStdString());
    WriteFaxLogLines(*chosen, lines);
}

}  // namespace lks::fax
