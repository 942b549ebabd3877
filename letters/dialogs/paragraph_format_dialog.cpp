/*
 * Edits a paragraph's indents, spacing and alignment and shows their effect on a sample. The
 * constructor builds the controls, fills the example editor and loads the values of the caret's
 * paragraph; loading_ holds back the example until that is done. After that a change in a control
 * goes through UpdateExample to the example, while Update and OK go through UpdateSource to the
 * real editor. Both end in ApplyTo, so the sample and the document are formatted by the same code.
 * settingUnits_ tells a unit set by the form from one chosen by the user.
 */
#include "letters/dialogs/paragraph_format_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

// Upper limit of AppendText calls that copy from the edited text into the example.
constexpr int kExampleLines = 6;
// Line spacing as a multiple counts 240 to a line, so 480 is double spacing.
constexpr int32_t kSingleSpacing = 240;
constexpr const char16_t* kSampleText =
    u"This sample paragraph shows how the text flows with the indents, spacing and alignment "
    u"chosen above. The lines go on long enough to wrap over several lines of the page.\r"
    u"A second paragraph follows it, so that the spacing between paragraphs can be seen.";

}  // namespace

TRtParagraphProp::TRtParagraphProp(richtext::TRtCustomRtfEdit& editor, bool autoUpdate,
                                   QWidget* parent)
    : TRtShadedForm(parent), editor_(editor) {
    setObjectName("RtParagraphProp");
    setWindowTitle("Paragraph Format");
    auto makeBox = [this](const char* name) {
        auto* box = new TRtValueEdit(this);
        box->setObjectName(name);
        box->SetUnitType(DialogUnitType);
        box->OnUnitChange = [this, box] { UnitChosen(box->UnitType()); };
        box->OnChange = [this] { UpdateExample(); };
        return box;
    };
    first_ = makeBox("FirstIndent");
    left_ = makeBox("LeftIndent");
    right_ = makeBox("RightIndent");
    before_ = makeBox("SpacingBefore");
    after_ = makeBox("SpacingAfter");
    between_ = makeBox("SpacingBetween");
    // Allows a hanging indent, where the first line starts left of the others.
    first_->SetAllowNegative(true);

    spacingType_ = new QComboBox(this);
    spacingType_->setObjectName("SpacingType");
    spacingType_->addItems({"multiple", "at least", "exactly"});
    alignment_ = new QComboBox(this);
    alignment_->setObjectName("cbxAlignment");
    // The order must follow TParAlign, since the index is cast to and from it.
    alignment_->addItems({"Left", "Centered", "Right", "Justified"});

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    top->addWidget(label("L1", "Alignment"));
    top->addWidget(alignment_, 1);
    layout->addLayout(top);

    auto* indents = new QGroupBox("Indentation", this);
    indents->setObjectName("L2");
    auto* indentGrid = new QGridLayout(indents);
    indentGrid->addWidget(label("L3", "Left"), 0, 0);
    indentGrid->addWidget(left_, 0, 1);
    indentGrid->addWidget(label("L4", "First Line"), 1, 0);
    indentGrid->addWidget(first_, 1, 1);
    indentGrid->addWidget(label("L5", "Right"), 2, 0);
    indentGrid->addWidget(right_, 2, 1);

    auto* spacing = new QGroupBox("Spacing", this);
    spacing->setObjectName("L6");
    auto* spacingGrid = new QGridLayout(spacing);
    beforeLabel_ = label("L7", "Before");
    afterLabel_ = label("L10", "After");
    spacingGrid->addWidget(beforeLabel_, 0, 0);
    spacingGrid->addWidget(before_, 0, 1);
    spacingGrid->addWidget(afterLabel_, 1, 0);
    spacingGrid->addWidget(after_, 1, 1);
    spacingGrid->addWidget(label("L8", "Linespacing"), 2, 0);
    spacingGrid->addWidget(spacingType_, 2, 1);
    spacingGrid->addWidget(label("L9", "Value"), 3, 0);
    spacingGrid->addWidget(between_, 3, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(indents);
    groups->addWidget(spacing);
    layout->addLayout(groups);

    example_ = new richtext::TRtCustomRtfEdit(this);
    example_->setObjectName("RtRichText1");
    example_->setMinimumHeight(110);
    example_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(example_, 1);

    auto* buttons = new QHBoxLayout;
    auto* update = new QPushButton("Update", this);
    update->setObjectName("ButUpdate");
    update->setVisible(!autoUpdate);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("ButOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("ButCancel");
    buttons->addWidget(update);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    const richtext::TParagraph* par = editor_.RtfText().Cursor().Par;
    if (par != nullptr && par->IsTableCell()) {
        // The box is hidden, not removed: it is still loaded below and read by ApplyTo.
        after_->hide();
        afterLabel_->hide();
        beforeLabel_->setText(beforeLabel_->text() + "/" + afterLabel_->text());
    }
    BuildExample();

    // Activation: the current paragraph's values.
    if (par != nullptr) {
        first_->SetValue(par->IndentFirst());
        left_->SetValue(par->IndentLeft());
        right_->SetValue(par->IndentRight());
        before_->SetValue(par->SpaceBefore());
        after_->SetValue(par->SpaceAfter());
        // One number and a flag hold three kinds of spacing. With the flag it is a multiple;
        // otherwise a negative number means exactly and a positive one at least, so -280 is shown
        // as "exactly" 280. Zero means none was set and is shown as single spacing. LineSpacing
        // and LineSpacingMultiple turn the controls back into this form.
        const int32_t spacingValue = par->LineSpacing();
        if ((par->ParFlags() & richtext::kParLineSpacingMultiple) != 0) {
            spacingType_->setCurrentIndex(kMultiple);
            SetUnitOf(*between_, TRtEditUnit::euMultiple);
            between_->SetValue(spacingValue);
        } else if (spacingValue < 0) {
            spacingType_->setCurrentIndex(kExactly);
            between_->SetValue(-spacingValue);
        } else if (spacingValue > 0) {
            spacingType_->setCurrentIndex(kAtLeast);
            SetUnitOf(*between_, before_->UnitType());
            between_->SetValue(spacingValue);
        } else {
            spacingType_->setCurrentIndex(kMultiple);
            SetUnitOf(*between_, TRtEditUnit::euMultiple);
            between_->SetValue(kSingleSpacing);
        }
        alignment_->setCurrentIndex(static_cast<int>(par->Alignment()));
    }
    loading_ = false;
    // ApplyTo works at the caret, so it is put at the start of the example before the first
    // update.
    example_->SetCaretPos(0);
    UpdateExample();

    connect(spacingType_, &QComboBox::activated, this, &TRtParagraphProp::SpacingTypeChosen);
    connect(alignment_, &QComboBox::activated, this, &TRtParagraphProp::UpdateExample);
    connect(update, &QPushButton::clicked, this, &TRtParagraphProp::UpdateSource);
    // Writes the values and then closes. Update does the same writing with the form left open, and
    // a later Cancel just closes without taking that back.
    connect(ok, &QPushButton::clicked, this, [this] {
        UpdateSource();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TRtParagraphProp::~TRtParagraphProp() = default;

// Copies the beginning of the edited text and adds the sample after it, so the example shows the
// user's own text where there is some. Copying stops early when AppendText has nothing more to
// give.
void TRtParagraphProp::BuildExample() {
    example_->Clear();
    example_->SetWordWrap(true);
    example_->SetZooming(75);
    richtext::TRtRTFTextInput& sample = example_->RtfText();
    sample.SetPageMargins(1880, 1880, 1440, 1440, -1000, -1000);
    sample.Header().SetDefaultTabstop(254);
    // The source's caret and selection are put back as they were.
    richtext::TRtRTFTextInput& source = editor_.RtfText();
    const richtext::TextPosition caret = source.Cursor();
    const richtext::TextSelection selection = source.Selection();
    for (int n = 0; n < kExampleLines; ++n)
        if (!example_->AppendText(editor_)) break;
    source.SetCursor(caret);
    source.SetSelectionEnds(selection);
    // A position past any text puts the caret at the end, where InputString adds the sample.
    example_->SetCaretPos(INT32_MAX);
    // Only after copied text; an empty example would otherwise begin with an empty paragraph.
    if (!example_->RtfText().IsEmpty()) example_->InputString(u"\r");
    example_->InputString(kSampleText);
    example_->Reformat();
    example_->SetReadOnly(false);
}

int32_t TRtParagraphProp::LineSpacing() const {
    switch (spacingType_->currentIndex()) {
        case kAtLeast:
            return between_->Value();
        case kExactly:
            // The box holds a positive number; the minus sign is what marks exact spacing in the
            // paragraph.
            return -between_->Value();
        default:
            return between_->Value();
    }
}

bool TRtParagraphProp::LineSpacingMultiple() const {
    return spacingType_->currentIndex() == kMultiple;
}

void TRtParagraphProp::SpacingTypeChosen(int index) {
    if (index == kMultiple) {
        SetUnitOf(*between_, TRtEditUnit::euMultiple);
        // A multiple and a length cannot be carried over into each other, so the value starts
        // afresh: one line here, 0 when leaving the multiple. Between "at least" and "exactly" the
        // value is kept.
        between_->SetValue(kSingleSpacing);
    } else if (between_->UnitType() == TRtEditUnit::euMultiple) {
        SetUnitOf(*between_, before_->UnitType());
        between_->SetValue(0);
    }
    UpdateExample();
}

void TRtParagraphProp::UnitChosen(TRtEditUnit unit) {
    // A multiple is no unit of length, so it is not passed on to the indents or remembered for
    // other forms.
    if (settingUnits_ || unit == TRtEditUnit::euMultiple) return;
    settingUnits_ = true;
    DialogUnitType = unit;
    for (TRtValueEdit* box : {first_, left_, right_, before_, after_, between_})
        box->SetUnitType(unit);
    settingUnits_ = false;
}

// Changes one box without UnitChosen spreading the unit to the rest. The old flag is put back
// rather than cleared, so a call made while units are being set does not end that state early.
void TRtParagraphProp::SetUnitOf(TRtValueEdit& box, TRtEditUnit unit) {
    const bool was = settingUnits_;
    settingUnits_ = true;
    box.SetUnitType(unit);
    settingUnits_ = was;
}

// With asChange the editor is asked first and told afterwards, as for any edit of the document.
// The example is written without either.
void TRtParagraphProp::ApplyTo(richtext::TRtCustomRtfEdit& editor, bool asChange) {
    if (asChange && !editor.BeginChange()) return;
    richtext::TRtRTFTextInput& text = editor.RtfText();
    // Lasts until the method returns, so indents, alignment and spacing are undone together.
    const richtext::TRtRTFTextInput::UndoGroupScope oneUndoStep(text);
    text.SetIndents(false, first_->Value(), left_->Value(), right_->Value());
    text.SetAlignment(static_cast<richtext::TParAlign>(alignment_->currentIndex()));
    text.SetSpacing(false, before_->Value(), LineSpacing(), after_->Value(), LineSpacingMultiple());
    if (asChange) editor.DoChange();
    editor.update();
}

void TRtParagraphProp::UpdateExample() {
    if (loading_) return;
    ApplyTo(*example_, false);
}

void TRtParagraphProp::UpdateSource() {
    ApplyTo(editor_, true);
}

bool TRtParagraphPropDlg::Execute() {
    richtext::TRtCustomRtfEdit* editor = EditBox();
    if (editor == nullptr || !CanExecute()) return false;
    TRtParagraphProp form(*editor, AutoUpdate, FormParent);
    return RunForm(form) == QDialog::Accepted;
}

}  // namespace lks::letters
