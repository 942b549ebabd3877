/*
 * Lets the user try out a font character set and keep or drop it. A click writes the set straight
 * into the program settings and fills the memo with a sample decoded from the set's code page, so
 * the settings are the state that clicking, accepting and rejecting share. The values in force at
 * opening are copied first, because they are all that rejecting can put back. Accepting tells the
 * program, then saves, and closes without passing through that restoring step.
 */
#include "letters/charset_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "letters/program_settings.h"
#include "richtext/document/rtf_charset.h"

namespace lks::letters {

namespace {

// The code pages in which a character may take two bytes. CharacterSetSample feeds these in pairs;
// a lead byte alone would give no character.
bool DoubleByte(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361;
}

}  // namespace

// A set without a code page of its own is sampled as 1252. A line ends after each byte ending in F
// (0xAF, 0xBF and so on to 0xFF), giving six lines of up to 16 characters, or up to 128 for
// double-byte sets.
QString CharacterSetSample(int32_t charset) {
    const int codePage = richtext::CodePageOfCharset(charset, 1252);
    richtext::CodePageDecoder decoder;
    std::u16string text;
    for (int b = 0xA0; b <= 0xFF; ++b) {
        if (DoubleByte(codePage)) {
            // A lead byte with the first trail bytes of its row.
            for (int trail = 0xA1; trail <= 0xA8; ++trail) {
                decoder.Feed(codePage, static_cast<uint8_t>(b), text);
                decoder.Feed(codePage, static_cast<uint8_t>(trail), text);
            }
            // Nothing left over from one lead byte may join the first byte of the next.
            decoder.Reset();
        } else {
            decoder.Feed(codePage, static_cast<uint8_t>(b), text);
        }
        if ((b & 0x0F) == 0x0F) text.push_back(u'\n');
    }
    // Bytes or pairs the code page does not define decode to U+FFFD; they are dropped so that only
    // real characters show.
    std::erase(text, u'\uFFFD');
    return QString::fromStdU16String(text);
}

TCharsetForm::TCharsetForm(ProgramSettings& settings, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      savedSetting_(settings.InternationalCharSet()),
      savedInUse_(settings.UseInternationalCharSet()),
      list_(new QListWidget(this)),
      memo_(new QPlainTextEdit(this)),
      cancel_(new QPushButton(" &Cancel ", this)),
      accept_(new QPushButton(" &Accept ", this)) {
    setObjectName("CharsetForm");
    setWindowTitle("Character set Selection Form");
    // Qt's widgets show every character whatever the set: there is no form font to switch.
    auto* label = new QLabel(
        "Larkspur is designed to use a character set that is compatible with the language "
        "used on your system.\n\nIf necessary, you can manually select a character set here, "
        "and Wrenfield will use that character set, until you change it again.\nSelect a "
        "character set, and try it in the memo box.",
        this);
    label->setObjectName("Label1");
    label->setWordWrap(true);
    list_->setObjectName("ListBox1");
    memo_->setObjectName("Memo1");
    cancel_->setObjectName("CancelCMD");
    accept_->setObjectName("AcceptCMD");
    for (const CharacterSetName& set : kCharacterSets)
        list_->addItem(QString::fromLatin1(set.Name.data(), static_cast<int>(set.Name.size())));
    // Selecting the row from code sends no itemClicked, so opening the form changes no setting and
    // leaves the memo empty.
    for (std::size_t i = 0; i < kCharacterSets.size(); ++i)
        if (kCharacterSets[i].Value == settings_.InternationalCharSet())
            list_->setCurrentRow(static_cast<int>(i));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    row->addWidget(list_);
    row->addWidget(memo_, 1);
    layout->addLayout(row, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(accept_);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ListBox1Click(list_->row(item)); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
    connect(accept_, &QPushButton::clicked, this, [this] { AcceptCMDClick(); });
}

void TCharsetForm::ListBox1Click(int row) {
    if (row < 0 || row >= static_cast<int>(kCharacterSets.size())) return;
    list_->setCurrentRow(row);
    settings_.SetInternationalCharSet(kCharacterSets[static_cast<std::size_t>(row)].Value, true);
    memo_->setPlainText(CharacterSetSample(settings_.InternationalCharSet()));
}

// The callback runs before the save, with the set already in force from the click. Closing with
// done() avoids reject(), which would restore the old set.
void TCharsetForm::AcceptCMDClick() {
    if (onAccept) onAccept();
    settings_.SaveInternationalCharSet();
    done(QDialog::Accepted);
}

// Escape and the window's close button arrive here too. However many sets were clicked, both the
// set and its in-use flag return to their values at opening.
void TCharsetForm::reject() {
    settings_.SetInternationalCharSet(savedSetting_, savedInUse_);
    QDialog::reject();
}

}  // namespace lks::letters
