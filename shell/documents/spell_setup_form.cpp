/*
 * Lets the user pick one of the installed spelling dictionaries and stores the choice under one
 * key of a settings file. The constructor reads the stored choice and fills the list from the
 * dictionary folder, so the list is fixed for the life of the dialog. OK leads to OkClick, which
 * closes the dialog only once the write has gone through, while Cancel leaves the file as it was.
 */
#include "shell/documents/spell_setup_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/core/spell_settings.h"

namespace lks::shell {

TSpellSetupForm::TSpellSetupForm(std::filesystem::path file, std::string key,
                                 const std::filesystem::path& folder, QWidget* parent)
    : QDialog(parent),
      file_(std::move(file)),
      key_(std::move(key)),
      dictionaries_(new QComboBox(this)) {
    setObjectName("SpellSetupForm");
    setWindowTitle("Spell Check Set Up");
    dictionaries_->setObjectName("cbDictionary");
    const SpellSettings settings = ReadSpellSettings(file_, key_);
    for (const std::string& name : InstalledDictionaries(folder))
        dictionaries_->addItem(QString::fromStdString(name));
    const int chosen = dictionaries_->findText(QString::fromStdString(settings.Dictionary));
    // findText gives -1 when the stored dictionary is no longer installed, and the first entry is
    // then preselected. On an empty list setting 0 has no effect and the index stays -1.
    dictionaries_->setCurrentIndex(chosen >= 0 ? chosen : 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    buttons->button(QDialogButtonBox::Ok)->setEnabled(dictionaries_->count() > 0);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OkClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(dictionaries_->count() > 0 ? "Dictionary used to check the spelling:"
                                                     : "No spelling dictionary is installed.",
                          this);
    message_->setObjectName("lblMessage");
    layout->addWidget(message_);
    layout->addWidget(dictionaries_);
    layout->addWidget(buttons);
}

void TSpellSetupForm::OkClick() {
    // Nothing is selected when no dictionary is installed, and an empty name must not replace the
    // stored one.
    if (dictionaries_->currentIndex() < 0) return;
    SpellSettings settings;
    settings.Dictionary = dictionaries_->currentText().toStdString();
    try {
        WriteSpellSettings(file_, key_, settings);
    } catch (const std::exception& e) {
        // The label above the list takes the error text, and the dialog stays open for another
        // try.
        message_->setText(QString::fromStdString(e.what()));
        return;
    }
    accept();
}

}  // namespace lks::shell
