/*
 * Lets the user pick a label kind, edit its stored lengths in inches or millimetres, and write
 * them back to the shared kind table. The base dialog owns the kind buttons, the unit switch and
 * the named boxes; a derived form adds its own boxes and fills them in ShowValues, which
 * SelectKind calls once kind_ is set. The table holds inches, and millimetres exist only in the
 * boxes. shown_ pairs the text put in a box with the exact length behind it, so rounding does not
 * creep into values left alone. Saving checks the entries first, then changes the record and saves
 * the table.
 */
#include "shell/labels/label_setup_forms.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "labels/label_kinds.h"
#include "labels/label_sheet.h"
#include "platform/dialogs.h"

namespace lks::shell {

namespace {

// The reciprocal of 0.03937, the factor SetMetric uses for typed millimetres, so the two
// directions agree.
constexpr double kMillimetresPerInch = 25.4000508;

// Parses with a decimal point whatever the system locale, so "1,5" gives nothing. The finite check
// matters because "nan" can parse as a number and would then pass range tests such as "< 0".
std::optional<double> Number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Empty text, a fraction such as "2.5" and a number outside the range of int all give nothing.
std::optional<int> WholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

}  // namespace

// Builds the part both forms share, with the entry panel empty and hidden. The kinds are loaded
// first because SelectKind reads their records. metric_ and metricSetting_ start equal, but only
// metric_ follows the unit switch.
LabelKindDialog::LabelKindDialog(labels::LabelKindTable& kinds, platform::Dialogs& dialogs,
                                 bool metric, QWidget* parent)
    : QDialog(parent), kinds_(kinds), dialogs_(dialogs), metric_(metric), metricSetting_(metric) {
    kinds_.EnsureLabelKindsLoaded();
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int i = 0;
    for (const auto& button : kButtons) {
        auto* pushed = new QPushButton(button.caption, this);
        pushed->setObjectName(button.name);
        const int kind = button.kind;
        connect(pushed, &QPushButton::clicked, this, [this, kind] { SelectKind(kind); });
        buttons_[button.name] = pushed;
        // Four buttons to a row: the fifth, with i = 4, lands in row 1, column 0.
        grid->addWidget(pushed, i / 4, i % 4);
        ++i;
    }
    column->addLayout(grid);
    auto* units = new QWidget(this);
    units->setObjectName("rgMM");
    auto* unitRow = new QHBoxLayout(units);
    inches_ = new QRadioButton(" inches", units);
    millimetres_ = new QRadioButton(" mm", units);
    (metric_ ? millimetres_ : inches_)->setChecked(true);
    unitRow->addWidget(inches_);
    unitRow->addWidget(millimetres_);
    unitRow->addStretch(1);
    // One connection covers both directions, since checking either radio button toggles the other.
    connect(millimetres_, &QRadioButton::toggled, this, [this](bool on) { SetMetric(on); });
    column->addWidget(units);
    status_ = new QLabel("Select a label to adjust", this);
    status_->setObjectName("lblStatus");
    column->addWidget(status_);
    entry_ = new QWidget(this);
    entry_->setObjectName("pnlEntry");
    new QFormLayout(entry_);
    entry_->hide();
    column->addWidget(entry_);
}

// The name is also the key for Box, Inches and ShowLength; a name never added here makes their
// at() lookup throw.
void LabelKindDialog::AddBox(const char* name, const char* caption) {
    auto* box = new QLineEdit(entry_);
    box->setObjectName(name);
    static_cast<QFormLayout*>(entry_->layout())->addRow(caption, box);
    boxes_[name] = box;
}

// Appends the row to the dialog's main column, so the order of calls in a derived constructor sets
// the order on screen. Close accepts the dialog without saving what is in the boxes.
void LabelKindDialog::AddCommandButtons(std::function<void()> save, std::function<void()> revert,
                                        const char* closeName) {
    auto* buttons = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        std::function<void()> run;
    } commands[] = {
        {"SaveCMD", " &Save ", std::move(save)},
        {"DefaultCMD", " &Revert to Defaults ", std::move(revert)},
        {closeName, " &Close ", [this] { accept(); }},
    };
    for (const auto& command : commands) {
        auto* button = new QPushButton(command.caption, this);
        button->setObjectName(command.name);
        connect(button, &QPushButton::clicked, this, command.run);
        buttons->addWidget(button);
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
}

void LabelKindDialog::SelectKind(int kind) {
    // Must be set before ShowValues, whose overrides read the record of kind_.
    kind_ = kind;
    for (const auto& button : kButtons)
        buttons_.at(button.name)->setStyleSheet(button.kind == kind ? "color: red;" : "");
    const labels::LabelKindRecord& record = kinds_.Kind(kind);
    status_->setText("Edit: " + Length(record.height) + " high  x " + Length(record.width) +
                     " wide labels");
    ShowValues();
    entry_->show();
}

void LabelKindDialog::SetMetric(bool metric) {
    // Setting the radio button below can call this method again through its toggled signal.
    // metric_ already has the new value by then, so the nested call ends here and nothing is
    // converted twice.
    if (metric == metric_) return;
    metric_ = metric;
    (metric ? millimetres_ : inches_)->setChecked(true);
    for (auto& [name, box] : boxes_) {
        if (!IsLengthBox(name) || box->text().trimmed().isEmpty()) continue;
        const auto shown = shown_.find(name);
        if (shown != shown_.end() && shown->second.text == box->text()) {
            // An untouched value converts from the stored length, not from its rounded text.
            const double inches = shown->second.inches;
            box->setText(metric ? QString::number(inches * kMillimetresPerInch, 'f', 1)
                                : QString::number(inches, 'f', ConvertedInchDecimals()));
            // Remembering the new text keeps the box counted as untouched, so switching back and
            // forth does not add up rounding errors.
            shown->second.text = box->text();
            continue;
        }
        // A typed value converts from its text and no longer stands for the stored length.
        if (shown != shown_.end()) shown_.erase(shown);
        const double value = Number(box->text()).value_or(0);
        box->setText(metric ? QString::number(value * kMillimetresPerInch, 'f', 1)
                            : QString::number(value * 0.03937, 'f', ConvertedInchDecimals()));
    }
}

void LabelKindDialog::ShowLength(const char* name, float inches) {
    QLineEdit& box = Box(name);
    box.setText(Length(inches));
    // The text is read back from the box because SetMetric and Inches later compare against
    // exactly what the box holds.
    shown_[name] = {box.text(), static_cast<double>(inches)};
}

bool LabelKindDialog::EntryVisible() const {
    return !entry_->isHidden();
}

// kind_ keeps its value, so after a save the outline print still knows which kind to use.
void LabelKindDialog::HideEntry() {
    entry_->hide();
    for (auto& [name, button] : buttons_) button->setStyleSheet("");
}

// Takes inches and returns a bare number in the unit being shown: 4 inches gives "4.00", or
// "101.6" in millimetres.
QString LabelKindDialog::Length(float inches) const {
    return metric_ ? QString::number(inches * kMillimetresPerInch, 'f', 1)
                   : QString::number(static_cast<double>(inches), 'f', 2);
}

// With 0.3125 stored and "0.31" untouched in the box, the result is 0.3125. Once the text differs,
// it is parsed in the unit being shown. The sign is not checked here; the callers set the ranges.
std::optional<double> LabelKindDialog::Inches(const char* name) const {
    // A box left as shown keeps the stored length: the two decimals shown are not all of it.
    const auto shown = shown_.find(name);
    if (shown != shown_.end() && shown->second.text == boxes_.at(name)->text())
        return shown->second.inches;
    const std::optional<double> value = Number(boxes_.at(name)->text());
    if (!value) return std::nullopt;
    return metric_ ? *value / kMillimetresPerInch : *value;
}

void LabelKindDialog::Say(const std::string& text) {
    dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

// --- Text margins ---

TLabelAdjustForm::TLabelAdjustForm(labels::LabelKindTable& kinds, platform::Dialogs& dialogs,
                                   bool metric, QWidget* parent)
    : LabelKindDialog(kinds, dialogs, metric, parent) {
    setObjectName("LabelAdjustForm");
    setWindowTitle("Set Text Margins");
    AddBox("edAddTop", "Address Top Margin");
    AddBox("edAddLeft", "Address Left Margin");
    AddBox("edRetTop", "Return Address Top Margin");
    AddBox("edRetLeft", "Return Address Left Margin");
    AddCommandButtons([this] { SaveCMDClick(); }, [this] { DefaultCMDClick(); }, "CloseCMD");
}

// In a text block y is the distance from the top and x the distance from the left.
void TLabelAdjustForm::ShowValues() {
    const labels::LabelKindRecord& record = kinds_.Kind(kind_);
    ShowLength("edAddTop", record.addressBlock.y);
    ShowLength("edAddLeft", record.addressBlock.x);
    ShowLength("edRetTop", record.returnBlock.y);
    ShowLength("edRetLeft", record.returnBlock.x);
}

bool TLabelAdjustForm::SaveCMDClick() {
    // kind_ is -1 until a kind button has been pressed, so there is no record to store into.
    if (kind_ < 0) return false;
    const auto addTop = Inches("edAddTop");
    const auto addLeft = Inches("edAddLeft");
    const auto retTop = Inches("edRetTop");
    const auto retLeft = Inches("edRetLeft");
    // The emptiness tests come first, so no missing value is dereferenced. Zero is a valid margin.
    if (!addTop || !addLeft || !retTop || !retLeft || *addTop < 0 || *addLeft < 0 || *retTop < 0 ||
        *retLeft < 0) {
        Say("Every margin must be a number of at least 0.");
        return false;
    }
    // This is the table's own record, not a copy, so it is touched only after all four values have
    // passed.
    labels::LabelKindRecord& record = kinds_.Kind(kind_);
    // An untouched value goes from float to double and back without change, so saving does not
    // alter it.
    record.addressBlock.y = static_cast<float>(*addTop);
    record.addressBlock.x = static_cast<float>(*addLeft);
    record.returnBlock.y = static_cast<float>(*retTop);
    record.returnBlock.x = static_cast<float>(*retLeft);
    HideEntry();
    kinds_.SaveLabelKinds();
    status_->setText("Select a label to adjust");
    return true;
}

// Resets the record in the table, addressed by the slot from GetKindSlot and not by the kind
// number, then refills the boxes, which discards typed text. SaveLabelKinds is not called here;
// that is left to Save.
void TLabelAdjustForm::DefaultCMDClick() {
    if (kind_ < 0) return;
    kinds_.ResetKindTextBlocks(labels::GetKindSlot(kind_));
    ShowValues();
}

// --- Sheet set-up ---

TLabelCustomizeForm::TLabelCustomizeForm(labels::LabelKindTable& kinds, platform::Dialogs& dialogs,
                                         bool metric, QWidget* parent)
    : LabelKindDialog(kinds, dialogs, metric, parent) {
    setObjectName("LabelCustomizeForm");
    setWindowTitle("Configure new label Sheet");
    // The prefix of these names matters: IsLengthBox picks out "dim", so the unit switch converts
    // the lengths but leaves the two counts alone.
    AddBox("edCols", "Columns across");
    AddBox("edRows", "Rows down");
    AddBox("dimWidth", "Label width");
    AddBox("dimHeight", "Label height");
    AddBox("dimTop", "Top margin");
    AddBox("dimLeft", "Side margin");
    AddBox("dimxGap", "Horizontal gap");
    AddBox("dimYgap", "Vertical gap");
    AddCommandButtons([this] { SaveCMDClick(); }, [this] { DefaultCMDClick(); }, "CancelCMD");
    auto* outlines = new QPushButton(" &Print Label Outlines ", this);
    outlines->setObjectName("TestPrintCMD");
    connect(outlines, &QPushButton::clicked, this, [this] { TestPrintCMDClick(); });
    layout()->addWidget(outlines);
}

// Only the kind number is passed on, not the text in the boxes, which is why the question advises
// saving first. Nothing happens without a chosen kind or a TestPrint handler.
bool TLabelCustomizeForm::TestPrintCMDClick() {
    if (kind_ < 0 || !TestPrint) return false;
    if (dialogs_.ShowMessage(
            {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
             "This will outline all the labels on a sheet according to the settings.\rUse the "
             "\"Save\" button first, if you want recent changes to be used.\r\rPrint on plain "
             "paper, not a label sheet. Then compare the printout with an actual label "
             "sheet.\r\r\rContinue?",
             "Use Recent Changes?"}) != platform::DialogResult::Yes)
        return false;
    TestPrint(kind_);
    return true;
}

void TLabelCustomizeForm::ShowValues() {
    const labels::LabelKindRecord& record = kinds_.Kind(kind_);
    // The counts bypass ShowLength because they have no unit and no stored length to remember.
    Box("edCols").setText(QString::number(record.columns));
    Box("edRows").setText(QString::number(record.rows));
    ShowLength("dimWidth", record.width);
    ShowLength("dimHeight", record.height);
    ShowLength("dimTop", record.top);
    ShowLength("dimLeft", record.left);
    ShowLength("dimxGap", record.horizontalGap);
    ShowLength("dimYgap", record.verticalGap);
}

// Works in three stages: the counts, the lengths, then the sheet as a whole against the paper. A
// failure at any stage shows a message, returns false and leaves the table and the entry panel as
// they were.
bool TLabelCustomizeForm::SaveCMDClick() {
    if (kind_ < 0) return false;
    // Every box is checked before any value is stored.
    const std::optional<int> columns = WholeNumber(Box("edCols").text());
    const std::optional<int> rows = WholeNumber(Box("edRows").text());
    if (!columns || !rows || *columns < 1 || *rows < 1 ||
        *columns * *rows > labels::LabelSheet::kMostCells) {
        Say("Columns and rows must be whole numbers of at least 1, with at most 80 labels per "
            "sheet.");
        return false;
    }
    const auto width = Inches("dimWidth");
    const auto height = Inches("dimHeight");
    const auto top = Inches("dimTop");
    const auto left = Inches("dimLeft");
    const auto xGap = Inches("dimxGap");
    const auto yGap = Inches("dimYgap");
    // Width and height must be above 0, while margins and gaps may be 0, as on a sheet whose
    // labels touch.
    if (!width || !height || !top || !left || !xGap || !yGap || *width <= 0 || *height <= 0 ||
        *top < 0 || *left < 0 || *xGap < 0 || *yGap < 0) {
        Say("The label size must be a number above 0, and the margins and gaps numbers of at "
            "least 0.");
        return false;
    }
    // Works on a copy, so a refused sheet leaves the stored kind intact, and fields without a box
    // here, such as the text blocks, carry over unchanged.
    labels::LabelKindRecord proposed = kinds_.Kind(kind_);
    proposed.columns = *columns;
    proposed.rows = *rows;
    proposed.width = static_cast<float>(*width);
    proposed.height = static_cast<float>(*height);
    proposed.top = static_cast<float>(*top);
    proposed.left = static_cast<float>(*left);
    proposed.horizontalGap = static_cast<float>(*xGap);
    proposed.verticalGap = static_cast<float>(*yGap);
    // Labels off the paper would never print: such a sheet is refused, not stored.
    const std::string tooBig =
        labels::SheetTooBigMessage(proposed, labels::LabelPaperFor(metricSetting_ ? 9 : 1, kind_));
    // An empty message means the sheet is accepted. The paper follows metricSetting_, so switching
    // the boxes to the other unit does not change what the sheet is checked against.
    if (!tooBig.empty()) {
        dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::Ok, tooBig});
        return false;
    }
    kinds_.Kind(kind_) = proposed;
    kinds_.SaveLabelKinds();
    // Called after the table has been updated and saved, so the handler can read the new values
    // from it. The handler is optional.
    if (Saved) Saved();
    HideEntry();
    return true;
}

// Resets only the sheet geometry and shows it at once. As the message tells the user, Save is
// still needed to keep it.
void TLabelCustomizeForm::DefaultCMDClick() {
    if (kind_ < 0) return;
    kinds_.ResetKindGeometry(labels::GetKindSlot(kind_));
    ShowValues();
    Say(" Settings have been returned to the defailt\r\n Be sure to click on the SAVE button, if "
        "you want to keep the default settings");
}

}  // namespace lks::shell
