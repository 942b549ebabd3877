/*
 * Builds the page form, fills it from the editor's header and writes it back on OK. The six value
 * boxes are the shared state: the preview, the paper list and the margin check read them, and
 * sizes and margins are in twips. Choosing a paper writes the size boxes, while editing a size box
 * selects the matching paper; busy_ keeps the first from setting off the second. The size boxes
 * hold width and height as entered, with the orientation kept apart and applied only when drawing.
 * Execute then passes the stored page on to the printer when that is asked for.
 */
#include "letters/dialogs/page_layout_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/printer_device.h"
#include "richtext/document/command_undo.h"
#include "richtext/document/page_sizes.h"
#include "richtext/document/units.h"
#include "richtext/editor/printer_engine.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

// Distance between the preview's dummy lines before scaling: a fifth of an inch.
constexpr int32_t kLineTwips = 288;

// An inch has 1440 twips, so 50 pixels at 300 dpi give 240. A resolution of 0 or less gives 0
// instead of a division by zero, which means no minimum margin.
int32_t PixelsToTwips(int pixels, int dpi) {
    if (dpi <= 0) return 0;
    return static_cast<int32_t>(std::lround(pixels * 1440.0 / dpi));
}

// The printer's paper sizes come in this unit: 2100 stands for 21 cm.
int32_t HundredthsOfCmToTwips(int hundredths) {
    return static_cast<int32_t>(std::lround(hundredths / 100.0 * richtext::kTwipsPerCm));
}

// The small picture of the page with its margins and dummy lines.
class PagePreview final : public QWidget {
  public:
    // The form makes the preview before its value boxes, so nothing here may read them; that waits
    // until painting. The minimum height leaves room for a page, as PreviewPage answers an empty
    // one at 20 pixels or less.
    PagePreview(TRtPageProp& form, QWidget* panel) : QWidget(panel), form_(form) {
        setObjectName("PagePreview");
        setMinimumHeight(150);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect page = form_.PreviewPage();
        if (page.isEmpty()) return;
        const double s = Scale();
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // Drawn first and one pixel off, so the white page covers it except along the right and
        // bottom edges, where it shows as a thin shadow.
        p.drawRect(page.translated(1, 1));
        p.setBrush(Qt::white);
        p.drawRect(page);
        // The extra pixel on each side keeps the margin frame inside the page's outline. Margins
        // are used as entered in both orientations.
        const int left = page.left() + 1 + static_cast<int>(std::lround(s * form_.ML().Value()));
        const int right = page.right() - 1 - static_cast<int>(std::lround(s * form_.MR().Value()));
        const int top = page.top() + 1 + static_cast<int>(std::lround(s * form_.MT().Value()));
        const int bottom =
            page.bottom() - 1 - static_cast<int>(std::lround(s * form_.MB().Value()));
        // At least one pixel, or the loop below would never advance on a tiny scale. With a page
        // 15840 twips high drawn 130 pixels high, 288 twips come to 2.4 and so 2 pixels.
        const int pitch = std::max(1, static_cast<int>(std::lround(s * kLineTwips)));
        p.setPen(Qt::black);
        int n = 0;
        for (int y = top + 1; y < bottom; y += pitch, ++n) {
            // Lines run in groups of five to look like paragraphs: three full ones, a fourth that
            // is a quarter shorter, and a gap.
            const int kind = n % 5;
            if (kind == 4) continue;
            int end = right - 1;
            if (kind == 3) end -= (right - left) / 4;
            if (end > left + 1) p.drawLine(left + 1, y, end, y);
        }
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    }

  private:
    // Pixels per twip, by the same rule as PreviewPage. Swapping width and height does not change
    // the larger side, so the orientation can be left out here.
    double Scale() const {
        const int32_t w = form_.PW().Value();
        const int32_t h = form_.PH().Value();
        const int32_t big = std::max(w, h);
        return big > 0 ? (height() - 20) / static_cast<double>(big) : 0;
    }

    TRtPageProp& form_;
};

}  // namespace

TRtPageProp::TRtPageProp(richtext::TRtCustomRtfEdit& editor, platform::PrinterDevice* printer,
                         bool printerPaperList, bool showPreview, QWidget* parent)
    : TRtShadedForm(parent),
      editor_(editor),
      printer_(printer),
      printerPaperList_(printerPaperList) {
    setObjectName("RtPageProp");
    setWindowTitle("Page Layout");
    busy_ = true;
    auto* layout = new QVBoxLayout(this);
    // The page is drawn on a shaded panel.
    auto* shaded = new TRtShadedPanel(this);
    shaded->setObjectName("PreviewPanel");
    auto* shadedLayout = new QVBoxLayout(shaded);
    shadedLayout->setContentsMargins(0, 0, 0, 0);
    preview_ = new PagePreview(*this, shaded);
    shadedLayout->addWidget(preview_);
    layout->addWidget(shaded);
    shaded->setVisible(showPreview);
    preview_->setVisible(showPreview);

    // The unit is set before OnUnitChange is hooked up, so giving a new box the shared unit does
    // not run UnitChosen while the other boxes are still missing.
    auto makeBox = [this](const char* name) {
        auto* box = new TRtValueEdit(this);
        box->setObjectName(name);
        box->SetUnitType(DialogUnitType);
        box->OnUnitChange = [this, box] { UnitChosen(box->UnitType()); };
        return box;
    };
    pw_ = makeBox("PW");
    ph_ = makeBox("PH");
    mt_ = makeBox("MT");
    mb_ = makeBox("MB");
    ml_ = makeBox("ML");
    mr_ = makeBox("MR");

    auto* panel = new QHBoxLayout;
    auto* paper = new QGroupBox("Papersize", this);
    paper->setObjectName("gbxPaperSize");
    auto* paperForm = new QFormLayout(paper);
    paperList_ = new QComboBox(paper);
    paperList_->setObjectName("cbxPaperSize");
    paperForm->addRow(paperList_);
    auto* widthLabel = new QLabel("Width", paper);
    widthLabel->setObjectName("Label8");
    auto* heightLabel = new QLabel("Height", paper);
    heightLabel->setObjectName("Label9");
    paperForm->addRow(widthLabel, pw_);
    paperForm->addRow(heightLabel, ph_);
    auto* orientation = new QGroupBox("Orientation", this);
    orientation->setObjectName("rgOrientation");
    auto* orientationRow = new QHBoxLayout(orientation);
    portrait_ = new QRadioButton("&Portrait", orientation);
    landscape_ = new QRadioButton("&Landscape", orientation);
    portrait_->setChecked(true);
    orientationRow->addWidget(portrait_);
    orientationRow->addWidget(landscape_);
    paperForm->addRow(orientation);
    panel->addWidget(paper);

    auto* margins = new QGroupBox("Margins", this);
    margins->setObjectName("cbxMargins");
    auto* marginForm = new QFormLayout(margins);
    marginForm->addRow("Top", mt_);
    marginForm->addRow("Bottom", mb_);
    marginForm->addRow("Left", ml_);
    marginForm->addRow("Right", mr_);
    panel->addWidget(margins);
    layout->addLayout(panel);

    auto* buttons = new QHBoxLayout;
    auto* printerButton = new QPushButton("&Printer", this);
    printerButton->setObjectName("btnPrinter");
    printerButton->setEnabled(false);
    printerButton_ = printerButton;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(printerButton);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    const richtext::TTextHeader& header = editor_.RtfText().Header();
    // The size has to be in the boxes before FillPaperList, which looks for the paper that matches
    // them.
    pw_->SetValue(header.PageWidth());
    ph_->SetValue(header.PageHeight());
    FillPaperList();
    busy_ = false;

    // Activation: the margins of the page, never below what the printer prints.
    mt_->SetValue(header.TopMargin());
    mb_->SetValue(header.BottomMargin());
    ml_->SetValue(header.LeftMargin());
    mr_->SetValue(header.RightMargin());
    // Comes after the header's margins are loaded, because it raises those that are too small for
    // the printer.
    ReadPrinterMinimums();
    SetLandscape(header.Landscape());
    // With busy_ off again this selects the entry for the page's size, which FillPaperList does
    // not do for the built-in list.
    PaperSizeEdited();

    // Hooked up last, so loading the values above runs none of these handlers.
    for (TRtValueEdit* box : {pw_, ph_}) box->OnChange = [this] { PaperSizeEdited(); };
    for (TRtValueEdit* box : {mt_, mb_, ml_, mr_}) {
        box->OnChange = [this] { preview_->update(); };
        // Margins are corrected when editing ends, not at each keystroke, so a half-typed number
        // is left alone.
        connect(box, &QLineEdit::editingFinished, this, &TRtPageProp::CheckMargins);
    }
    connect(paperList_, &QComboBox::activated, this, &TRtPageProp::PaperChosen);
    // One signal is enough: the two buttons exclude each other, so portrait_ toggles on a change
    // either way.
    connect(portrait_, &QRadioButton::toggled, preview_, qOverload<>(&QWidget::update));
    connect(printerButton, &QPushButton::clicked, this, &TRtPageProp::PrinterClicked);
    connect(ok, &QPushButton::clicked, this, &TRtPageProp::AcceptClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TRtPageProp::Landscape() const {
    return landscape_->isChecked();
}

// Checks the wanted button and lets the exclusive pair clear the other, since a checked button of
// such a group cannot simply be unchecked.
void TRtPageProp::SetLandscape(bool landscape) {
    (landscape ? landscape_ : portrait_)->setChecked(true);
}

// Entry 0 stands for a custom size in both lists, and EnableSizeBoxes and PaperChosen rely on
// that. builtIn_ tells them how to read the other entries, so it must always match what was filled
// in.
void TRtPageProp::FillPaperList() {
    paperList_->clear();
    builtIn_ = false;
    if (printerPaperList_ && printer_ != nullptr) {
        paperList_->addItem("Custom Size", 0);
        const std::vector<platform::PaperInfo> papers = printer_->Papers();
        // Width and height are packed into one number, which PaperChosen takes apart again: 2100
        // by 2970 becomes 2100 * 65536 + 2970. The height must stay below 65536 and the width
        // below 32768 to fit an int.
        for (const platform::PaperInfo& paper : papers)
            paperList_->addItem(QString::fromStdString(paper.name),
                                paper.width * 65536 + paper.height);
        const richtext::PaperMatch match =
            richtext::FindPaperSize(papers, pw_->Value(), ph_->Value());
        // One further on because of the custom entry; without a match that entry stays current.
        if (match.index + 1 > 0) paperList_->setCurrentIndex(match.index + 1);
    }
    // A printer that reports no papers leaves just the custom entry, and then the built-in sizes
    // take over.
    if (paperList_->count() > 1) return;
    paperList_->clear();
    for (const richtext::TRtPageDef& entry : richtext::PageSizeTable())
        paperList_->addItem(
            QString::fromUtf8(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())));
    builtIn_ = true;
}

// Turns the strip the printer cannot reach on each side into a minimum margin. With paper 2480
// pixels wide, a printable width of 2380 starting at 50 and 300 dpi, 50 pixels remain on the
// right, or 240 twips. Without a printer the minimums stay 0.
void TRtPageProp::ReadPrinterMinimums() {
    if (printer_ == nullptr) return;
    const platform::PixelRect printable = printer_->PrintableArea();
    const platform::PixelRect paper = printer_->PaperRect();
    const int dpiX = printer_->HorizontalDpi();
    const int dpiY = printer_->VerticalDpi();
    minTop_ = PixelsToTwips(printable.top, dpiY);
    minLeft_ = PixelsToTwips(printable.left, dpiX);
    minBottom_ = PixelsToTwips(paper.Height() - printable.top - printable.Height(), dpiY);
    minRight_ = PixelsToTwips(paper.Width() - printable.left - printable.Width(), dpiX);
    const std::pair<TRtValueEdit*, int32_t> raises[] = {
        {mt_, minTop_}, {mb_, minBottom_}, {ml_, minLeft_}, {mr_, minRight_}};
    // Only raises: a margin already above a new, smaller minimum keeps its value.
    for (const auto& [box, minimum] : raises)
        if (box->Value() < minimum) box->SetValue(minimum);
}

// Keeps the list in step with the size boxes. While busy_ is set the selection is left alone, but
// the preview and the enabled state are still refreshed.
void TRtPageProp::PaperSizeEdited() {
    preview_->update();
    if (!busy_) {
        const bool was = paperList_->blockSignals(true);
        if (builtIn_) {
            paperList_->setCurrentIndex(
                richtext::FindPageSizeEntry(pw_->Value(), ph_->Value()).Index);
        } else if (printer_ != nullptr) {
            const richtext::PaperMatch match =
                richtext::FindPaperSize(printer_->Papers(), pw_->Value(), ph_->Value());
            // Without a match the custom entry is selected, which opens the size boxes for
            // editing.
            paperList_->setCurrentIndex(std::max(match.index + 1, 0));
        }
        paperList_->blockSignals(was);
    }
    EnableSizeBoxes();
}

// Entry 0 leaves the sizes as they are and just opens the boxes, so the first row of the built-in
// table is never taken as a size.
void TRtPageProp::PaperChosen(int index) {
    if (index > 0 && !busy_) {
        // After the first write the boxes hold the new width with the old height; busy_ keeps that
        // pair from moving the selection.
        busy_ = true;
        if (builtIn_) {
            const richtext::TRtPageDef& entry =
                richtext::PageSizeTable()[static_cast<std::size_t>(index)];
            pw_->SetValue(PageWidthTwips(entry));
            ph_->SetValue(PageHeightTwips(entry));
        } else {
            const int size = paperList_->itemData(index).toInt();
            pw_->SetValue(HundredthsOfCmToTwips(size / 65536));
            ph_->SetValue(HundredthsOfCmToTwips(size % 65536));
        }
        busy_ = false;
    }
    EnableSizeBoxes();
    preview_->update();
}

void TRtPageProp::EnableSizeBoxes() {
    const bool custom = paperList_->currentIndex() == 0;
    pw_->setEnabled(custom);
    ph_->setEnabled(custom);
}

void TRtPageProp::UnitChosen(TRtEditUnit unit) {
    // Setting the other boxes' unit can come back here through their OnUnitChange; the flag ends
    // that round at once.
    if (settingUnits_) return;
    settingUnits_ = true;
    // Kept outside the form, so the next form's boxes start in this unit.
    DialogUnitType = unit;
    for (TRtValueEdit* box : {pw_, ph_, mt_, mb_, ml_, mr_}) box->SetUnitType(unit);
    settingUnits_ = false;
}

// Left and top are corrected first, and right and bottom are then measured against the corrected
// values. The room on the page is applied last and so wins over the minimum. On a page 11906 wide
// with a right margin of 1134, a left margin of 12000 becomes 10772.
void TRtPageProp::CheckMargins() {
    auto within = [](TRtValueEdit& box, int32_t minimum, int32_t room) {
        int32_t value = std::max(box.Value(), minimum);
        if (value > room) value = room;
        box.SetValue(value);
    };
    within(*ml_, minLeft_, pw_->Value() - mr_->Value());
    within(*mt_, minTop_, ph_->Value() - mb_->Value());
    within(*mr_, minRight_, pw_->Value() - ml_->Value());
    within(*mb_, minBottom_, ph_->Value() - mt_->Value());
}

// Fits the longer side into the preview's height less 20 pixels and centres the page. A page of
// 11906 by 16838 in a preview 300 wide and 150 high becomes 92 by 130 at (104, 10); in landscape
// it is 130 by 92.
QRect TRtPageProp::PreviewPage() const {
    int32_t w = pw_->Value();
    int32_t h = ph_->Value();
    if (Landscape()) std::swap(w, h);
    const int32_t big = std::max(w, h);
    if (big <= 0 || preview_->height() <= 20) return {};
    const double s = (preview_->height() - 20) / static_cast<double>(big);
    const int pw = static_cast<int>(std::lround(w * s));
    const int ph = static_cast<int>(std::lround(h * s));
    return {(preview_->width() - pw) / 2, (preview_->height() - ph) / 2, pw, ph};
}

void TRtPageProp::SetPrinterSetup(PrinterSetupRunner run) {
    printerSetup_ = std::move(run);
    printerButton_->setEnabled(printer_ != nullptr && printerSetup_ != nullptr);
}

// The setup may have changed the paper source or resolution, so minimums and papers are read anew.
// PaperSizeEdited follows with busy_ off to select the entry for the unchanged size boxes.
void TRtPageProp::PrinterClicked() {
    if (printer_ == nullptr || !printerSetup_ || !printerSetup_(*printer_, this)) return;
    ReadPrinterMinimums();
    busy_ = true;
    FillPaperList();
    busy_ = false;
    PaperSizeEdited();
}

void TRtPageProp::Apply() {
    if (!editor_.BeginChange()) return;
    richtext::TRtRTFTextInput& text = editor_.RtfText();
    {
        // The page is the letter's own: one undo puts the paper and margins back.
        const richtext::CommandUndo undo(text, richtext::ukChanges);
        text.Header().SetLandscape(Landscape());
        text.SetPageMargins(ml_->Value(), mr_->Value(), mt_->Value(), mb_->Value(), pw_->Value(),
                            ph_->Value());
    }
    editor_.Reformat();
    editor_.DoChange();
    editor_.update();
}

void TRtPageProp::AcceptClicked() {
    // Run again here so that Apply writes corrected margins even when no margin box has just been
    // left.
    CheckMargins();
    Apply();
    accept();
}

bool TRtPagePropDlg::Execute() {
    richtext::TRtCustomRtfEdit* editor = EditBox();
    if (editor == nullptr || !CanExecute()) return false;
    // The preview option is a negative one, hence the negation.
    TRtPageProp form(*editor, Printer, Options.Contains(TRtPagePropOption::ppoGetPrinterPaperList),
                     !Options.Contains(TRtPagePropOption::ppoNoPagePreview), FormParent);
    form.SetPrinterSetup(PrinterSetup);
    if (RunForm(form) != QDialog::Accepted) return false;
    if (UpdatePrinter && Printer != nullptr) {
        // Read from the document rather than the closed form, so the printer gets what was really
        // stored.
        const richtext::TTextHeader& header = editor->RtfText().Header();
        const richtext::PaperMatch match =
            richtext::FindPaperSize(Printer->Papers(), header.PageWidth(), header.PageHeight());
        // Sizes without a usable paper code are sent as measurements in tenths of a millimetre,
        // the others by their code.
        if (match.code < 1 || match.code == platform::paper::kUser)
            Printer->SetCustomPaperSize(richtext::TwipsToTenthMillimetres(header.PageWidth()),
                                        richtext::TwipsToTenthMillimetres(header.PageHeight()));
        else
            Printer->SetPaperSize(match.code);
        Printer->SetOrientation(header.Landscape() ? platform::PageOrientation::Landscape
                                                   : platform::PageOrientation::Portrait);
    }
    return true;
}

}  // namespace lks::letters
