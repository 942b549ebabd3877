/*
 * Edits the border lines and shading of paragraphs in a rich text editor, with a live preview. The
 * form's controls hold the whole state: Load fills them from the paragraph at the cursor, the
 * preview reads them at each repaint, and UpdateEditor writes them back as one undo step. Line
 * colours are palette indexes kept as a property on the colour buttons, whose icons must be
 * refreshed whenever it changes. The side, All and Draw Box buttons drive one another, so it
 * matters which signal each is connected to.
 */
#include "letters/dialogs/borders_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/qt_color.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

constexpr const char* kTag = "tag";
// Twips in a point; the width and space fields hold their values in twips.
constexpr int32_t kOnePoint = 20;

int Tag(const QToolButton& button) {
    return button.property(kTag).toInt();
}

// Looks the index up in the palette of the document being edited, so the same index can show
// differently in another document.
QColor DocumentColour(richtext::TRtCustomRtfEdit& editor, int index) {
    return platform::ToQColor(editor.RtfText().GetPaletteColor(index));
}

// Draws the icon from the stored tag, so the tag has to be set before this is called.
void ShowTagColour(QToolButton& button, richtext::TRtCustomRtfEdit& editor) {
    QPixmap swatch(12, 12);
    swatch.fill(DocumentColour(editor, Tag(button)));
    button.setIcon(swatch);
}

// The sample text with the chosen lines around it.
class BorderPreview final : public QWidget {
  public:
    BorderPreview(TRtParagraphBord& form, richtext::TRtCustomRtfEdit& editor)
        : QWidget(&form), form_(form), editor_(editor) {
        setObjectName("PaintBox1");
        setMinimumSize(140, 90);
    }

  protected:
    // Takes everything from the form's controls at each repaint and keeps nothing itself, so a
    // control that affects the picture only needs to ask for an update.
    void paintEvent(QPaintEvent*) override {
        using S = TRtParagraphBord::Side;
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        QColor shade = Qt::white;
        const int shading = form_.Shading().currentIndex();
        // Shading index 0, or no selection, leaves the ground white.
        if (shading > 0) shade = DocumentColour(editor_, shading);
        QFont font = p.font();
        font.setPixelSize(14);
        p.setFont(font);
        const QString text = "  Test  ";
        const int tw = p.fontMetrics().horizontalAdvance(text);
        const int fh = p.fontMetrics().height();
        // Two pixels for each whole point of space, shared by both sides: 60 twips are 3 points,
        // so the box grows by 6 pixels and the text has 3 more on each side.
        const int d = (form_.Space().Value() / 20) * 2;
        const int a = (width() - (tw + d)) / 2;
        const int y1 = (height() - (fh + d)) / 2;
        const int y2 = y1 + fh + d;
        const int b = a + tw + d;
        p.fillRect(QRect(QPoint(a, y1), QPoint(b, y2)), shade);
        // The text takes the inverse of the shade to stay visible on it: black on white, blue on
        // yellow. The mask clears the alpha bits, and fromRgb makes the colour opaque.
        p.setPen(QColor::fromRgb(~shade.rgb() & 0xFFFFFF));
        p.drawText(QRect((width() - tw) / 2, (height() - fh + 4) / 2, tw, fh), text);
        // One pixel a point, but at least one, so a width under 20 twips still shows a line.
        const int penWidth = std::max(1, form_.PenWidth().Value() / 20);
        const bool box = form_.DrawBox().isChecked();
        const bool dbl = form_.Double().isChecked();
        // Distance of the second line of a double border: a pen of 3 pixels puts it 5 pixels out,
        // which leaves room between the two strokes.
        const int gap = penWidth + 2;
        struct Edge {
            S side;
            QLine line;
            QLine outer;
        };
        // Each side has its line on the box and a second one outside it. The outer lines are
        // longer by the gap at both ends so that they meet at the corners.
        const Edge edges[] = {
            {S::kTop, {a, y1, b, y1}, {a - gap, y1 - gap, b + gap, y1 - gap}},
            {S::kLeft, {a, y1, a, y2}, {a - gap, y1 - gap, a - gap, y2 + gap}},
            {S::kRight, {b, y1, b, y2}, {b + gap, y1 - gap, b + gap, y2 + gap}},
            {S::kBottom, {a, y2, b, y2}, {a - gap, y2 + gap, b + gap, y2 + gap}},
        };
        for (const Edge& edge : edges) {
            // Draw Box shows all four sides, whatever the side buttons say.
            if (!box && !form_.SideButton(edge.side).isChecked()) continue;
            // Colour 0 is drawn black and not looked up in the palette.
            const int tag = form_.SideColour(edge.side);
            QPen pen(tag > 0 ? DocumentColour(editor_, tag) : QColor(Qt::black), penWidth,
                     form_.Dotted().isChecked() ? Qt::DotLine : Qt::SolidLine);
            p.setPen(pen);
            p.drawLine(edge.line);
            if (dbl) p.drawLine(edge.outer);
        }
    }

  private:
    TRtParagraphBord& form_;
    richtext::TRtCustomRtfEdit& editor_;
};

QToolButton* Toggle(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setCheckable(true);
    return button;
}

}  // namespace

// Builds the controls, loads them, and only then connects their signals, so that filling the form
// sets off none of the handlers.
TRtParagraphBord::TRtParagraphBord(richtext::TRtCustomRtfEdit& editor, bool autoUpdate,
                                   QWidget* parent)
    : TRtShadedForm(parent), editor_(editor) {
    setObjectName("RtParagraphBord");
    setWindowTitle("Lines");
    auto* layout = new QVBoxLayout(this);

    auto* borders = new QGroupBox(" Borders ", this);
    borders->setObjectName("gbxBorders");
    auto* grid = new QGridLayout(borders);
    sides_[kTop] = Toggle(borders, "btnTop", "Top");
    sides_[kBottom] = Toggle(borders, "btnBottom", "Bottom");
    sides_[kLeft] = Toggle(borders, "btnLeft", "Left");
    sides_[kRight] = Toggle(borders, "btnRight", "Right");
    // The names are matched to the buttons by index while the grid and Load reach them through
    // Side, so this order has to follow the numbers of Side.
    const char* colourNames[4] = {"btnLColor", "btnRColor", "btnTColor", "btnBColor"};
    for (int s = 0; s < 4; ++s) {
        colours_[static_cast<std::size_t>(s)] = new QToolButton(borders);
        colours_[static_cast<std::size_t>(s)]->setObjectName(colourNames[s]);
        colours_[static_cast<std::size_t>(s)]->setToolTip("Line colour");
    }
    allColours_ = new QToolButton(borders);
    allColours_->setObjectName("RtToolButton1");
    allColours_->setText("All colours");
    allColours_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    all_ = Toggle(borders, "cbxAll", "All");
    // Created before the style and shading controls that it reads exist. This works because
    // painting waits until the form is shown, by when the constructor has finished.
    preview_ = new BorderPreview(*this, editor_);
    grid->addWidget(sides_[kTop], 0, 2);
    grid->addWidget(colours_[kTop], 0, 3);
    grid->addWidget(sides_[kLeft], 1, 0);
    grid->addWidget(colours_[kLeft], 1, 1);
    grid->addWidget(preview_, 1, 2);
    grid->addWidget(sides_[kRight], 1, 3);
    grid->addWidget(colours_[kRight], 1, 4);
    grid->addWidget(sides_[kBottom], 2, 2);
    grid->addWidget(colours_[kBottom], 2, 3);
    grid->addWidget(all_, 3, 0);
    grid->addWidget(allColours_, 3, 2);

    auto* style = new QGroupBox(" Style ", this);
    style->setObjectName("gbxStyle");
    auto* styleGrid = new QGridLayout(style);
    box_ = Toggle(style, "drBox", "Draw Box");
    const auto pointsBox = [style](const char* name) {
        auto* box = new TRtValueEdit(style);
        box->setObjectName(name);
        box->SetUnitType(TRtEditUnit::euPt);
        box->AvailableUnits = 0;  // no unit menu
        return box;
    };
    penWidth_ = pointsBox("vePenWidth");
    penWidth_->MaxLength = 1;
    // The limit is 180 twips, the largest width that the single digit allowed above can express.
    penWidth_->SetMaximum(9 * kOnePoint);  // one digit of points
    space_ = pointsBox("veSpace");
    double_ = new QCheckBox("Double", style);
    double_->setObjectName("Ndouble");
    dotted_ = new QCheckBox("Dotted", style);
    dotted_->setObjectName("Dotted");
    auto* widthLabel = new QLabel("Width", style);
    widthLabel->setObjectName("Label1");
    auto* spaceLabel = new QLabel("Space", style);
    spaceLabel->setObjectName("Label2");
    styleGrid->addWidget(box_, 0, 0, 1, 2);
    styleGrid->addWidget(widthLabel, 1, 0);
    styleGrid->addWidget(penWidth_, 1, 1);
    styleGrid->addWidget(spaceLabel, 2, 0);
    styleGrid->addWidget(space_, 2, 1);
    styleGrid->addWidget(double_, 3, 0, 1, 2);
    styleGrid->addWidget(dotted_, 4, 0, 1, 2);

    auto* groups = new QHBoxLayout;
    groups->addWidget(borders, 1);
    groups->addWidget(style);
    layout->addLayout(groups);

    auto* shadingRow = new QHBoxLayout;
    auto* shadingLabel = new QLabel("Shading", this);
    shadingLabel->setObjectName("RtResLabel1");
    shading_ = new QComboBox(this);
    shading_->setObjectName("cbxShading");
    // The position in the list is the palette index itself; Load, the preview and UpdateEditor use
    // it without conversion, so entries must not be sorted or left out.
    for (int i = 0; i < TRtTColorSelector::kColours; ++i) {
        QPixmap swatch(14, 14);
        swatch.fill(DocumentColour(editor_, i));
        shading_->addItem(swatch, QString::number(i));
    }
    shadingValue_ = new TRtValueEdit(this);
    shadingValue_->setObjectName("cpxShadingValue");
    shadingValue_->SetUnitType(TRtEditUnit::euPercent);
    shadingValue_->AvailableUnits = 0;
    shadingValue_->SetMaximum(100);
    shadingRow->addWidget(shadingLabel);
    shadingRow->addWidget(shading_, 1);
    shadingRow->addWidget(shadingValue_);
    layout->addLayout(shadingRow);

    auto* buttons = new QHBoxLayout;
    auto* update = new QPushButton("Update", this);
    update->setObjectName("btnUpdate");
    // Hidden when the caller asks for automatic updating; OK applies the settings in either case.
    update->setVisible(!autoUpdate);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(update);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    Load();

    auto repaint = [this] { preview_->update(); };
    for (QToolButton* side : sides_)
        connect(side, &QToolButton::toggled, this, [this] { SideToggled(); });
    // All listens to clicked, which only a user's click sends, while the sides and Draw Box listen
    // to toggled, which setChecked sends too. SideToggled can therefore press All without starting
    // AllToggled.
    connect(all_, &QToolButton::clicked, this, &TRtParagraphBord::AllToggled);
    connect(box_, &QToolButton::toggled, this, &TRtParagraphBord::BoxToggled);
    connect(dotted_, &QCheckBox::toggled, this, &TRtParagraphBord::DottedToggled);
    connect(double_, &QCheckBox::toggled, this, repaint);
    connect(shading_, &QComboBox::currentIndexChanged, this, repaint);
    penWidth_->OnChange = repaint;
    space_->OnChange = repaint;
    for (QToolButton* colour : colours_)
        connect(colour, &QToolButton::clicked, this,
                [this, colour] { PickColour(*colour, false); });
    connect(allColours_, &QToolButton::clicked, this, [this] { PickColour(*allColours_, true); });
    connect(update, &QPushButton::clicked, this, &TRtParagraphBord::UpdateEditor);
    // The settings are applied while the form is still open, then it closes as accepted.
    connect(ok, &QPushButton::clicked, this, [this] {
        UpdateEditor();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Without a paragraph at the cursor, or with one whose border is not marked present, the default
// border is shown. Shading is read apart from that mark, so a paragraph can have shading without
// lines.
void TRtParagraphBord::Load() {
    const richtext::TParagraph* par = editor_.RtfText().Cursor().Par;
    richtext::TBorder border;
    uint8_t shadingColour = 0;
    uint8_t shadingValue = 0;
    if (par != nullptr) {
        if ((par->Border().Flags & richtext::kBorderPresent) != 0) border = par->Border();
        shadingColour = par->ShadingColor();
        shadingValue = par->ShadingValue();
    }
    sides_[kTop]->setChecked((border.Flags & richtext::kBorderTop) != 0);
    sides_[kLeft]->setChecked((border.Flags & richtext::kBorderLeft) != 0);
    sides_[kRight]->setChecked((border.Flags & richtext::kBorderRight) != 0);
    sides_[kBottom]->setChecked((border.Flags & richtext::kBorderBottom) != 0);
    all_->setChecked(sides_[0]->isChecked() && sides_[1]->isChecked() && sides_[2]->isChecked() &&
                     sides_[3]->isChecked());
    double_->setChecked((border.Flags & richtext::kBorderDouble) != 0);
    dotted_->setChecked((border.Flags & richtext::kBorderDotted) != 0);
    // Done by hand because DottedToggled is not connected yet when the constructor calls this.
    penWidth_->setEnabled(!dotted_->isChecked());
    box_->setChecked((border.Flags & richtext::kBorderBetween) != 0);
    int tags[4];
    // With 256 colours each side has a byte of its own. Otherwise two sides share one: LeftColor
    // holds left in the low four bits and right in the high four, so 0x4C means left 12 and right
    // 4. TopColor holds top and bottom in the same way.
    if (editor_.RtfText().Options().ColorMode256) {
        tags[kLeft] = border.LeftColor;
        tags[kRight] = border.RightColor;
        tags[kTop] = border.TopColor;
        tags[kBottom] = border.BottomColor;
    } else {
        tags[kLeft] = border.LeftColor & 0x0F;
        tags[kRight] = border.LeftColor >> 4;
        tags[kTop] = border.TopColor & 0x0F;
        tags[kBottom] = border.TopColor >> 4;
    }
    for (int s = 0; s < 4; ++s) {
        colours_[static_cast<std::size_t>(s)]->setProperty(kTag, tags[s]);
        ShowTagColour(*colours_[static_cast<std::size_t>(s)], editor_);
    }
    allColours_->setProperty(kTag, 0);
    ShowTagColour(*allColours_, editor_);
    penWidth_->SetValue(border.Width);
    // Width goes into its field unchanged, but the spacing is multiplied by 20: a spacing of 4
    // becomes 80 twips.
    space_->SetValue(border.Spacing * 20);
    // A colour beyond the list cannot be selected, so entry 0 is shown for it.
    shading_->setCurrentIndex(shadingColour < TRtTColorSelector::kColours ? shadingColour : 0);
    // A stored value of 0 appears as 100, so a colour picked for a paragraph that had no shading
    // value starts at full strength.
    shadingValue_->SetValue(shadingValue == 0 ? 100 : shadingValue);
    preview_->update();
}

int TRtParagraphBord::SideColour(Side side) const {
    return Tag(*colours_[side]);
}

// Pressing the last raised side also presses All. Calls made while AllToggled is moving the four
// buttons are ignored; it repaints once itself when they are all set.
void TRtParagraphBord::SideToggled() {
    if (settingSides_) return;
    const bool allDown = sides_[0]->isChecked() && sides_[1]->isChecked() &&
                         sides_[2]->isChecked() && sides_[3]->isChecked();
    if (allDown) all_->setChecked(true);
    preview_->update();
}

// Puts all four sides in the same state. The flag must be up around the loop, since each
// setChecked that changes a button calls SideToggled.
void TRtParagraphBord::AllToggled(bool on) {
    settingSides_ = true;
    for (QToolButton* side : sides_) side->setChecked(on);
    settingSides_ = false;
    preview_->update();
}

// A box needs all its sides, so switching it on presses them. Setting All from code sends no
// clicked signal, hence the direct call to AllToggled. Switching the box off leaves the sides
// pressed.
void TRtParagraphBord::BoxToggled(bool on) {
    if (on) {
        all_->setChecked(true);
        AllToggled(true);
    }
    preview_->update();
}

// Dotted lines are at most one point wide: 60 twips drop to 20, while 10 stay. The field is locked
// meanwhile; switching dotted off unlocks it but does not bring the earlier width back.
void TRtParagraphBord::DottedToggled(bool on) {
    if (on && penWidth_->Value() > kOnePoint) penWidth_->SetValue(kOnePoint);
    penWidth_->setEnabled(!on);
    preview_->update();
}

void TRtParagraphBord::PickColour(QToolButton& button, bool all) {
    // Stays -1 unless the picker stores a choice, so closing it without one changes nothing. The
    // value is read as soon as the picker returns, so it has to run to its end inside the call.
    int colour = -1;
    ShowColorSelector(this, button, &editor_, colour, runPicker_);
    if (colour < 0 || colour >= TRtTColorSelector::kColours) return;
    button.setProperty(kTag, colour);
    ShowTagColour(button, editor_);
    // The common button overwrites the colour of all four sides; they can still be changed one by
    // one afterwards.
    if (all) {
        for (QToolButton* side : colours_) {
            side->setProperty(kTag, colour);
            ShowTagColour(*side, editor_);
        }
    }
    preview_->update();
}

// Collects the pressed buttons into border bits. The present bit is left out on purpose of the
// result, so that 0 means nothing is chosen; UpdateEditor adds it.
uint16_t TRtParagraphBord::Flags() const {
    uint16_t flags = 0;
    if (sides_[kTop]->isChecked()) flags |= richtext::kBorderTop;
    if (sides_[kLeft]->isChecked()) flags |= richtext::kBorderLeft;
    if (sides_[kBottom]->isChecked()) flags |= richtext::kBorderBottom;
    if (sides_[kRight]->isChecked()) flags |= richtext::kBorderRight;
    if (double_->isChecked()) flags |= richtext::kBorderDouble;
    if (dotted_->isChecked()) flags |= richtext::kBorderDotted;
    if (box_->isChecked()) flags |= richtext::kBorderBetween;
    return flags;
}

void TRtParagraphBord::UpdateEditor() {
    // The editor may refuse the change; nothing has been touched by then.
    if (!editor_.BeginChange()) return;
    richtext::TRtRTFTextInput& text = editor_.RtfText();
    // Shading and borders are two separate edits, and this scope joins them so that one undo takes
    // back both. It closes when the function returns.
    const richtext::TRtRTFTextInput::UndoGroupScope oneUndoStep(text);
    // A scratch paragraph that only carries the two shading values to the call below. No selection
    // (-1) becomes colour 0, and the percentage is held within 0 to 100 before it is narrowed to a
    // byte.
    richtext::TParagraph shading;
    shading.SetShadingColor(static_cast<uint8_t>(std::max(shading_->currentIndex(), 0)));
    shading.SetShadingValue(static_cast<uint8_t>(std::clamp(shadingValue_->Value(), 0, 100)));
    text.ApplyParagraphProps(shading, {}, (1u << 12) | (1u << 13));
    const uint16_t flags = Flags();
    // With any flag set, the present bit is added, without which Load would ignore the border.
    // With none, the call with zeros takes the border away.
    if (flags != 0)
        text.SetBorders(static_cast<uint16_t>(flags + richtext::kBorderPresent), penWidth_->Value(),
                        SideColour(kLeft), SideColour(kRight), SideColour(kTop),
                        SideColour(kBottom), space_->Value());
    else
        text.SetBorders(0, 0, 0, 0, 0, 0, 0);
    editor_.DoChange();
    editor_.update();
}

// Returns false without showing a form when no editor is attached, and true only when the form was
// accepted.
bool TRtParagraphBorderDlg::Execute() {
    richtext::TRtCustomRtfEdit* editor = EditBox();
    if (editor == nullptr) return false;
    TRtParagraphBord form(*editor, AutoUpdate, FormParent);
    const int result = RunForm(form);
    // Repainted whatever the result, because the Update button may have changed the text before a
    // Cancel.
    editor->update();
    return result == QDialog::Accepted;
}

}  // namespace lks::letters
