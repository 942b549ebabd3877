/*
 * Puts a font chooser and a list of text colours into one dialog and converts between those
 * controls and a FontSettingsRecord. SetFont fills the controls from a record, and Font builds a
 * new record from what they show. The two share the given and the shown face name, so a face the
 * system replaces can go back under its own name. OK and Cancel only close the dialog, so the
 * caller reads the choice through Font.
 */
#include "letters/font_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <utility>

#include "richtext/editor/editor_font.h"
#include "richtext/editor/qt/qt_editor_font.h"

namespace lks::letters {

namespace {

// The palette's colours 0 to 14 by name (15 is black again).
constexpr const char* kColorNames[] = {"Black",   "Red",    "Green",  "Blue",   "Yellow",
                                       "Fuchsia", "Purple", "Maroon", "Lime",   "Aqua",
                                       "Teal",    "Navy",   "White",  "Silver", "Grey"};

QColor ToQColor(platform::Color color) {
    return QColor(color.Red(), color.Green(), color.Blue());
}

}  // namespace

TLetterFontDialog::TLetterFontDialog(QWidget* parent)
    : QDialog(parent), fonts_(new QFontDialog(this)), colors_(new QComboBox(this)) {
    setObjectName("FontDialog1");
    setWindowTitle("Font");
    auto* layout = new QVBoxLayout(this);
    // The chooser sits inside this dialog, its own buttons replaced by the dialog's.
    fonts_->setObjectName("FontDialog");
    fonts_->setOptions(QFontDialog::NoButtons);
    // A QFontDialog is a window of its own even with a parent; as a plain widget it takes its
    // place in the layout.
    fonts_->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts_);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("&Color:", this);
    label->setBuddy(colors_);
    colors_->setObjectName("cbxColor");
    // A row's position is its palette index: SetFont selects rows by it and Font turns the row
    // back into a colour, so the names must keep the palette's order.
    for (int i = 0; i < static_cast<int>(std::size(kColorNames)); ++i) {
        QPixmap swatch(14, 10);
        swatch.fill(ToQColor(FontColorFromIndex(i)));
        colors_->addItem(QIcon(swatch), kColorNames[i]);
    }
    row->addWidget(label);
    row->addWidget(colors_);
    row->addStretch();
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TLetterFontDialog::SetFont(const FontSettingsRecord& record) {
    // The record as the editor describes a font, then as the toolkit shows it.
    richtext::TRtFont described;
    described.SetName(record.Name);
    described.SetSize(record.Size);
    richtext::TWrtStyle style;
    using S = richtext::TOneWrtStyle;
    for (const auto& [set, flag] :
         {std::pair{record.Bold, S::afsBold}, std::pair{record.Italic, S::afsItalic},
          std::pair{record.Underline, S::afsUnderline},
          std::pair{record.StrikeOut, S::afsStrikeOut}})
        if (set) style.Include(flag);
    described.SetStyle(style);
    QFont font = richtext::ToQtFont(described);
    // A face the system knows by another name (Arial as Liberation Sans) shows as that one,
    // and keeps its own name unless the user picks another face.
    givenName_ = QString::fromStdString(record.Name);
    // QFontInfo reports the family really used for drawing, which may differ from the one asked
    // for.
    shownName_ = QFontInfo(font).family();
    if (!QFontDatabase::families().contains(givenName_)) font.setFamily(shownName_);
    fonts_->setCurrentFont(font);
    // An index past the last row shows as Black: with 15 rows, colour 14 selects Grey and colour
    // 15 selects row 0.
    colors_->setCurrentIndex(record.Color < colors_->count() ? record.Color : 0);
}

FontSettingsRecord TLetterFontDialog::Font() const {
    const QFont font = fonts_->currentFont();
    FontSettingsRecord record;
    // A record with Arial, shown as Liberation Sans, gives Arial back while that face stays
    // selected; picking Courier gives Courier. With no given name, the chooser's family is taken
    // as it is.
    const QString family =
        !givenName_.isEmpty() && font.family() == shownName_ ? givenName_ : font.family();
    record.Name = family.left(static_cast<qsizetype>(kFontRecordNameLength)).toStdString();
    // The record holds the size in one byte, so 300 becomes 255 instead of wrapping to 44. A font
    // sized in pixels reports -1 points and becomes 0.
    record.Size = static_cast<uint8_t>(std::clamp(font.pointSize(), 0, 255));
    // The current index is -1 when no row is selected; that counts as row 0.
    record.Color = static_cast<uint8_t>(
        FontColorToIndex(FontColorFromIndex(std::max(colors_->currentIndex(), 0))));
    record.Bold = font.bold();
    record.Italic = font.italic();
    record.StrikeOut = font.strikeOut();
    record.Underline = font.underline();
    return record;
}

}  // namespace lks::letters
