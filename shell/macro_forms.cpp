#include "shell/macro_forms.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "shell/shell_file_op.h"

namespace lks::shell {

namespace {

constexpr int kSpeeds[] = {1, 3, 5, 8, 9};

}  // namespace

// --- TRecordForm ---

TRecordForm::TRecordForm(platform::Dialogs& dialogs, QString macrosFolder, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), folder_(std::move(macrosFolder)) {
    setObjectName("RecordForm");
    setWindowTitle("Record Macro");
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QAction* help = menu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menu);
    layout->addWidget(new QLabel("Macro Description", this));
    description_ = new QLineEdit(this);
    description_->setObjectName("edDescription");
    layout->addWidget(description_);
    layout->addWidget(new QLabel("Press CTRL END to quit recording", this));
    auto* note =
        new QLabel("Only Larkspur's own windows are recorded; password fields never.", this);
    note->setObjectName("PrivacyNote");
    layout->addWidget(note);
    auto* row = new QHBoxLayout;
    auto* start = new QPushButton(" &Start Recording ", this);
    start->setObjectName("StartBtn");
    start->setDefault(true);
    auto* cancel = new QPushButton(" &Cancel ", this);
    cancel->setObjectName("CancelBtn");
    row->addWidget(start);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(start, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TRecordForm::Description() const {
    return description_->text().trimmed();
}

void TRecordForm::StartClick() {
    const QString description = Description();
    if (description.isEmpty()) {
        dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                              "Enter a description for the macro first"});
        return;
    }
    // The description names a file in the macros folder, never one elsewhere.
    if (description.contains('/') || description == "." || description == "..") {
        dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                              "A macro description cannot contain \"/\"."});
        return;
    }
    if (QFileInfo::exists(folder_ + description + ".mcr")) {
        const std::string question =
            "\"" + description.toStdString() + "\" already exists.\r\n\r\nOverwrite?";
        if (dialogs_.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                  question}) != platform::DialogResult::Yes)
            return;
    }
    accept();
}

// --- TPlayForm ---

int TPlayForm::SpeedOfChoice(int index) {
    return kSpeeds[std::clamp(index, 0, 4)];
}

int TPlayForm::ChoiceOfSpeed(int speed) {
    switch (speed) {
        case 1:
            return 0;
        case 3:
            return 1;
        case 8:
            return 3;
        case 9:
            return 4;
        default:
            return 2;
    }
}

TPlayForm::TPlayForm(platform::Dialogs& dialogs, QString macrosFolder, int playSpeed,
                     QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), folder_(std::move(macrosFolder)) {
    setObjectName("PlayForm");
    setWindowTitle("Play Back Macro ");
    auto* layout = new QHBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QAction* help = menu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menu);
    list_ = new QListWidget(this);
    list_->setObjectName("lbMacros");
    layout->addWidget(list_, 1);
    auto* side = new QVBoxLayout;
    auto* play = new QPushButton(" &Play Selected Macro ", this);
    play->setObjectName("PlayBtn");
    play->setDefault(true);
    auto* del = new QPushButton(" &Delete Selected Macro ", this);
    del->setObjectName("DeleteBtn");
    auto* cancel = new QPushButton(" &Cancel ", this);
    cancel->setObjectName("CancelBtn");
    side->addWidget(play);
    side->addWidget(del);
    side->addWidget(cancel);
    auto* group = new QGroupBox(" Play Back Speed ", this);
    group->setObjectName("rgSpeed");
    auto* groupLayout = new QVBoxLayout(group);
    speeds_ = new QButtonGroup(this);
    const char* captions[] = {"10 % (slow)", "50 %", "100 % (normal)", "250 %", "500 % (fast)"};
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(captions[i], group);
        radio->setObjectName(QString("Speed%1").arg(i));
        speeds_->addButton(radio, i);
        groupLayout->addWidget(radio);
    }
    side->addWidget(group);
    loop_ = new QCheckBox("Continous Loop", this);
    loop_->setObjectName("cbLoop");
    loop_->hide();
    keyboardOnly_ = new QCheckBox("Keyboard Only ", this);
    keyboardOnly_->setObjectName("cbKeyboardOnly");
    side->addWidget(loop_);
    side->addWidget(keyboardOnly_);
    side->addStretch(1);
    layout->addLayout(side);
    SetSpeedChoice(ChoiceOfSpeed(playSpeed));
    connect(play, &QPushButton::clicked, this, [this] { PlayClick(); });
    connect(del, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { PlayClick(); });
    ReadMacros();
}

void TPlayForm::ReadMacros() {
    list_->clear();
    const QStringList files =
        QDir(folder_).entryList({"*.mcr"}, QDir::Files | QDir::CaseSensitive, QDir::Name);
    for (const QString& file : files) list_->addItem(QFileInfo(file).completeBaseName());
}

QString TPlayForm::Selected() const {
    const QListWidgetItem* item = list_->currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
}

QString TPlayForm::MacroFile() const {
    const QString name = Selected();
    return name.isEmpty() ? QString() : folder_ + name + ".mcr";
}

int TPlayForm::PlaySpeed() const {
    return SpeedOfChoice(speeds_->checkedId());
}

void TPlayForm::SetSpeedChoice(int index) {
    if (QAbstractButton* b = speeds_->button(std::clamp(index, 0, 4))) b->setChecked(true);
}

bool TPlayForm::Loop() const {
    return loop_->isChecked();
}

bool TPlayForm::KeyboardOnly() const {
    return keyboardOnly_->isChecked();
}

void TPlayForm::SetKeyboardOnly(bool on) {
    keyboardOnly_->setChecked(on);
}

void TPlayForm::Show(const std::string& text) {
    dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok, text});
}

void TPlayForm::PlayClick() {
    if (Selected().isEmpty()) {
        Show("Select a macro first");
        return;
    }
    done(QFileInfo::exists(MacroFile()) ? QDialog::Accepted : QDialog::Rejected);
}

void TPlayForm::DeleteClick() {
    if (Selected().isEmpty()) {
        Show("Select a macro first");
        return;
    }
    // To the trash, after asking.
    TShellFileOp op(dialogs_, this);
    op.AddFile(MacroFile());
    op.Delete();
    ReadMacros();
}

}  // namespace lks::shell
