/*
 * Shows log lines in a plain-text editor and hands its text, with the user's edits, to saving, to
 * printing or back to the caller through Lines(). Three radio buttons hold the choice of when
 * results appear, and their group ids are the option values 0 to 2. when_show_ keeps the value
 * last stored, so closing stores only a real change. Storing and printing are callbacks that the
 * owner sets before showing the dialog.
 */
#include "mail/forms/email_log_viewer.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "mail/email_merge.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/qt/help_request.h"

namespace lks::mail {

TEmailLogVuForm::TEmailLogVuForm(platform::Dialogs& dialogs, std::string programDir, int whenShow,
                                 QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      program_dir_(std::move(programDir)),
      when_show_(whenShow) {
    setObjectName("EmailLogVuForm");
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    menu_ = new QMenuBar(this);
    QAction* help = menu_->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menu_);
    editor_ = new QTextEdit(this);
    editor_->setObjectName("WP1");
    // Pasted text loses its formatting, so what is seen matches the plain text that is saved and
    // printed.
    editor_->setAcceptRichText(false);
    editor_->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(editor_, 1);

    auto* bottom = new QHBoxLayout;
    choice_box_ = new QGroupBox(" Show These Results ", this);
    choice_box_->setObjectName("rgShowResults");
    auto* choices = new QHBoxLayout(choice_box_);
    choice_ = new QButtonGroup(this);
    const char* const names[] = {"Always", "On Fail", "Never"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(names[i], choice_box_);
        // The id given here is the option value itself, so checkedId() needs no translation.
        choice_->addButton(button, i);
        choices->addWidget(button);
    }
    SelectChoice(whenShow);
    bottom->addWidget(choice_box_);
    bottom->addStretch();
    save_ = new QPushButton("Save Log", this);
    save_->setObjectName("SaveCMD");
    print_ = new QPushButton("Print Log", this);
    print_->setObjectName("PrintCMD");
    close_ = new QPushButton("&Close ", this);
    close_->setObjectName("CloseCMD");
    bottom->addWidget(save_);
    bottom->addWidget(print_);
    bottom->addWidget(close_);
    bottom->addSpacing(25);
    layout->addLayout(bottom);
    connect(save_, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(print_, &QPushButton::clicked, this, [this] { PrintCMDClick(); });
    connect(close_, &QPushButton::clicked, this, [this] { CloseCMDClick(); });
}

TEmailLogVuForm::~TEmailLogVuForm() = default;

void TEmailLogVuForm::SetLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    editor_->setPlainText(text.join('\n'));
}

std::vector<std::string> TEmailLogVuForm::Lines() const {
    const std::string text = editor_->toPlainText().toStdString();
    // A cleared editor means no lines at all, whatever SplitLines makes of an empty text; this is
    // how an emptied history stays empty.
    if (text.empty()) return {};
    return SplitLines(text);
}

// Hiding the choice box also keeps CloseCMDClick from storing a choice.
void TEmailLogVuForm::HideHistoryControls() {
    menu_->hide();
    choice_box_->hide();
}

int TEmailLogVuForm::SelectedChoice() const {
    return choice_->checkedId();
}

// Values out of range go to the nearest choice: -1 selects 0 and 7 selects 2.
void TEmailLogVuForm::SelectChoice(int index) {
    if (QAbstractButton* button = choice_->button(std::clamp(index, 0, 2)))
        button->setChecked(true);
}

void TEmailLogVuForm::SaveCMDClick() {
    platform::FileRequest request;
    request.save = true;
    request.title = "Save Backup/Restore Log";
    request.folder = program_dir_;
    request.file_name = "EmailBk.log";
    request.filter = "*.log|*.log|*.*|*.*|";
    const auto chosen = dialogs_.ChooseFile(request);
    if (!chosen) return;
    try {
        platform::WriteFileAtomically(*chosen, editor_->toPlainText().toStdString());
    } catch (const platform::FileWriteError& error) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok,
             std::string(error.what()) + "\r\n\r\nSave to another folder or under another name."});
    }
}

void TEmailLogVuForm::PrintCMDClick() {
    if (Print) Print(editor_->toPlainText());
}

void TEmailLogVuForm::CloseCMDClick() {
    const int chosen = std::min(SelectedChoice(), 2);
    // isVisibleTo asks whether the box was hidden on its own account, so the answer holds even
    // when the dialog is not on screen. An id of -1, no button checked, fails the range test.
    if (choice_box_->isVisibleTo(this) && chosen >= 0 && chosen != when_show_) {
        try {
            if (StoreChoice) StoreChoice(chosen);
            // Reached only when StoreChoice did not throw, so a failed save keeps the old value.
            // The dialog closes in either case.
            when_show_ = chosen;
        } catch (const std::exception&) {
            dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                                  "exception saving WhenShowEmailLog to ini file"});
        }
    }
    accept();
}

}  // namespace lks::mail
