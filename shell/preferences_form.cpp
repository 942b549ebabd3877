// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_formats.h"
#include "addresses/field_names.h"
#include "addresses/forms/user_define_form.h"

#include "shell/preferences_form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dialogs.h"
#include "shell/address_form_services.h"
#include "shell/core/settings_writers.h"
#include "shell/main_form.h"

namespace lks::shell {

namespace {

constexpr const char* kRedefineNames[] = {"Redefine1CMD", "Redefine2CMD", "Redefune3CMD",
                                          "Redefine4CMD"};

// What "User Defined Address Format" needs of the main window.
class UserDefineShell final : public addresses::TUserDefineFormShell {
  public:
    explicit UserDefineShell(TMainForm& form) : form_(form), services_(form) {}
    platform::Dialogs& Dialogs() override { return services_.Dialogs(); }
    void ApplyCharSetToForm(QWidget& form) override { services_.ApplyCharSetToForm(form); }
    void ShowHelpTopic(int context) override { services_.ShowHelpTopic(context); }
    void PaintFormGradient(QPainter& painter, const QSize& client) override {
        services_.PaintFormGradient(painter, client);
    }
    void ShowFormHelp(const QWidget& form) override { services_.ShowFormHelp(form); }
    QWidget* CreateGradientPanel(QWidget& parent) override {
        return services_.CreateGradientPanel(parent);
    }
    void CustomizeFieldNames() override { form_.RunCommand("CustomizeFieldNames1Click"); }

  private:
    TMainForm& form_;
    AddressFormServices services_;
};

}  // namespace

TPrefForm::TPrefForm(TMainForm& form, addresses::TAddrFrmtObj& formats,
                     const addresses::TFldObj& names)
    : QDialog(&form),
      form_(form),
      formats_(formats),
      names_(names),
      formatShell_(std::make_unique<UserDefineShell>(form)),
      pages_(new QTabWidget(this)),
      formatChoice_(new QButtonGroup(this)),
      widthChoice_(new QButtonGroup(this)) {
    setObjectName("PrefForm");
    setWindowTitle("Larkspur Preferences");
    pages_->setObjectName("nbPref");

    auto* page = new QWidget(pages_);
    page->setObjectName("AddressFormatPage");
    auto* formatsBox = new QGroupBox("     Address Formats   ", page);
    auto* grid = new QGridLayout(formatsBox);
    for (int n = 0; n < 4; ++n) {
        auto* choice = new QRadioButton(QString("Format &%1").arg(n + 1), formatsBox);
        choice->setObjectName(QString("rgMemo%1").arg(n + 1));
        formatChoice_->addButton(choice, n);
        auto* memo = new QPlainTextEdit(formatsBox);
        memo->setObjectName(QString("mmoAdd%1").arg(n + 1));
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memos_[static_cast<std::size_t>(n)] = memo;
        auto* redefine = new QPushButton(" Redefine ", formatsBox);
        redefine->setObjectName(kRedefineNames[n]);
        auto* revert = new QPushButton("Revert to Default Format", formatsBox);
        revert->setObjectName(QString("Revert%1CMD").arg(n + 1));
        const int row = (n / 2) * 3;
        const int column = (n % 2) * 2;
        grid->addWidget(choice, row, column, 1, 2);
        grid->addWidget(memo, row + 1, column, 1, 2);
        grid->addWidget(redefine, row + 2, column);
        grid->addWidget(revert, row + 2, column + 1);
        connect(redefine, &QPushButton::clicked, this, [this, n] { RedefineClick(n); });
        connect(revert, &QPushButton::clicked, this, [this, n] { RevertClick(n); });
    }
    connect(formatChoice_, &QButtonGroup::idClicked, this, [this](int n) { FormatChosen(n); });

    auto* widthBox = new QGroupBox(" Width  ", page);
    widthBox->setObjectName("rgMaxAddressChars");
    auto* widths = new QVBoxLayout(widthBox);
    for (std::size_t i = 0; i < kWidths.size(); ++i) {
        const int width = kWidths[i];
        auto* item = new QRadioButton(
            width < 75 ? QString("%1 ").arg(width) : QString::number(width), widthBox);
        widthChoice_->addButton(item, width);
        widths->addWidget(item);
    }
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addWidget(formatsBox, 1);
    pageLayout->addWidget(widthBox);
    pages_->addTab(page, QString::fromLatin1(kAddressFormatPage));

    auto* save = new QPushButton(" &Save Changes ", this);
    save->setObjectName("SaveChangesCMD");
    save->setDefault(true);
    auto* cancel = new QPushButton(" Cancel ", this);
    cancel->setObjectName("Button1");
    connect(save, &QPushButton::clicked, this, [this] { SaveChangesCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Button1Click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);

    ShowFormats();
    savedFormat_ = formats_.CurrentFormat();
    savedWidth_ = formats_.Current().MaxLineLength;
}

TPrefForm::~TPrefForm() = default;

void TPrefForm::ShowPage(const QString& page) {
    for (int index = 0; index < pages_->count(); ++index)
        if (pages_->tabText(index) == page) pages_->setCurrentIndex(index);
    exec();
}

QString TPrefForm::FormatText(int format) const {
    QStringList lines;
    for (const addresses::TAddressFormatLine& line : formats_.Format(format).Lines) {
        QStringList fields;
        for (const std::string& field : line)
            if (!field.empty()) fields << QString::fromStdString(names_.GetDisplayName(field));
        if (!fields.isEmpty()) lines << fields.join(" / ");
    }
    return lines.join('\n');
}

void TPrefForm::ShowFormats() {
    for (int n = 0; n < 4; ++n) memos_[static_cast<std::size_t>(n)]->setPlainText(FormatText(n));
}

// Each activation shows the table's current format checked, its memo alone enabled, and its
// width.
void TPrefForm::LoadAddressFormatPage() {
    FormatChosen(formats_.CurrentFormat());
    if (QAbstractButton* width = widthChoice_->button(formats_.Current().MaxLineLength))
        width->setChecked(true);
}

void TPrefForm::showEvent(QShowEvent* event) {
    LoadAddressFormatPage();
    QDialog::showEvent(event);
}

void TPrefForm::FormatChosen(int format) {
    if (QAbstractButton* choice = formatChoice_->button(format)) choice->setChecked(true);
    for (int n = 0; n < 4; ++n) memos_[static_cast<std::size_t>(n)]->setEnabled(n == format);
    formats_.SetCurrentFormat(format);
}

void TPrefForm::RedefineClick(int format) {
    addresses::TUserDefineForm editor(formats_, names_, *formatShell_, this);
    editor.FormatNo = format + 1;
    editor.SetLineCount(std::clamp<int>(formats_.Format(format).SampleLineCount, 3, 8));
    if (editor.exec() != QDialog::Accepted) return;
    formats_.Format(format) = editor.FormatCopy;
    ShowFormats();
}

void TPrefForm::RevertClick(int format) {
    formats_.ResetFormat(format);
    ShowFormats();
    Guarded([this] { formats_.SaveToFile(); });
}

void TPrefForm::SaveChangesCMDClick() {
    const int format = std::max(0, formatChoice_->checkedId());
    formats_.SetCurrentFormat(format);
    if (widthChoice_->checkedId() > 0)
        formats_.Format(format).MaxLineLength = widthChoice_->checkedId();
    accept();
    Globals& g = form_.Environment().globals;
    g.AddressActiveFormat = static_cast<std::uint8_t>(format);
    Guarded([&] {
        WriteSetting(form_.Environment().settings, g, &Globals::AddressActiveFormat);
        formats_.SaveToFile();
    });
    if (form_.HasCommand("EnvelopePageLoad")) form_.RunCommand("EnvelopePageLoad");
}

void TPrefForm::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        form_.Environment().dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
    }
}

void TPrefForm::Button1Click() {
    formats_.SetCurrentFormat(savedFormat_);
    formats_.Format(savedFormat_).MaxLineLength = savedWidth_;
    reject();
}

}  // namespace lks::shell
