/*
 * Lets the user compose one office label in a rich text editor at its real size, assign copies of
 * it to positions on a sheet, and print that sheet. The editor holds the working document, while
 * sheet_ keeps a serialised copy for each assigned position and panels_ shows the same positions
 * as a small map. EditorDocument and LoadEditorDocument move text between the editor, the sheet
 * and layout files. Printing loads or reuses a document for each position, merges sequence numbers
 * into it and draws it in twips. The label page must be applied again after each clear or load.
 */
#include "shell/labels/util_label_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "labels/office_label_layouts.h"
#include "labels/printer_inches.h"
#include "letters/editor_frame.h"
#include "letters/form_parts.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/qt/help_request.h"
#include "platform/qt/screen_fit.h"
#include "platform/scaled_canvas.h"
#include "platform/scope_guard.h"
#include "richtext/document/mail_merge.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/ruler.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/grad_panel.h"
#include "shell/input_dlg.h"
#include "shell/labels/office_label_forms.h"
#include "shell/main_window_command.h"
#include "shell/shell_dialogs.h"
#include "shell/text_routines.h"
#include "shell/unit_conversions.h"

namespace lks::shell {

// A print job's page as the office labels draw on it: twips from the printable area's corner,
// the printing offset in inches, and inches for outlines.
class PrintTarget {
  public:
    // Both members draw on the same canvas, in different units. RunPrintJob builds one target per
    // job, once the job has begun, and hands it to the draw callback.
    PrintTarget(platform::Canvas& canvas, const platform::PixelRect& printable)
        : inches(canvas, printable), twips(canvas, 1440, 1440) {}
    labels::PrinterInches inches;
    platform::ScaledCanvas twips;
};

namespace {

constexpr int kMapPixelsPerInch = 18;
constexpr int kTwipsPerInch = 1440;
// The editor's page margins: half the print inset.
constexpr int kEditorMargin = 86;  // Round(0.12 x 0.5 x 1440)
const QColor kWhite(Qt::white);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGrey(0x80, 0x80, 0x80);

// Sheet map scale: a label 2.625 inches wide gives 47.25, so 47 pixels. Small gaps can round to 0,
// which BuildSheetMap allows for between rows.
int MapPixels(double inches) {
    return static_cast<int>(std::lround(inches * kMapPixelsPerInch));
}

// A position of the sheet map: click assigns the editor's document, double click frees it.
class SheetPanel final : public QLabel {
  public:
    SheetPanel(int position, TUtilLabelForm& form, QWidget* parent)
        : QLabel(parent), position_(position), form_(form) {}

  protected:
    // Qt delivers an ordinary press before the double click event, so double clicking first
    // assigns the position through PanelClick and then frees it. The end state is free, but
    // fillAll_ has been turned off on the way.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) form_.PanelClick(position_);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) form_.PanelDblClick(position_);
    }

  private:
    int position_;
    TUtilLabelForm& form_;
};

// The colour is kept as a property as well as in the style sheet, because PanelColor reads it back
// to decide the next shade. Change a panel's colour through this function, or the two disagree.
void PaintPanel(QLabel& panel, const QColor& colour) {
    panel.setProperty("panelColor", colour);
    panel.setStyleSheet(QString("QLabel { background: %1; border: 1px solid black; color: black; }")
                            .arg(colour.name()));
}

// One decimal in millimetres, two in inches: 1 inch shows as 25.4 or as 1.00.
QString Measure(double inches, bool metric) {
    return metric ? QString::number(inches * 25.4000508001016, 'f', 1)
                  : QString::number(inches, 'f', 2);
}

}  // namespace

// The steps depend on each other: BuildWindow creates the editor and toolbar that BuildMenus and
// SetToolbarMode use, and the label grid must exist before the sheet map is built from it. usable_
// stays false until the grid is built, which keeps resize events and SetToolbarMode from placing
// panels too early.
TUtilLabelForm::TUtilLabelForm(UtilLabelFormParts parts, int kind, QWidget* parent)
    : QWidget(parent, Qt::Window), parts_(std::move(parts)), kind_(kind) {
    setObjectName("UtilLabelForm");
    setWindowTitle("Print miscellaneous Office Labels");
    platform::SetHelpContext(*this, kHelpContext);
    resize(720, 540);
    record_ = parts_.lblUT.Record(kind_);
    BuildWindow();
    BuildMenus();
    SetToolbarMode(parts_.globals.UtilityLabelToolBar);
    // If the grid cannot be built, the window keeps its controls but usable_ remains false, so
    // there is no sheet map, no editor placement and no question about saving on close.
    try {
        sheet_.BuildLabelGrid(record_);
    } catch (const std::exception& error) {
        Say(error.what());
        return;
    }
    usable_ = true;
    ApplyLabelPage();
    ShowDimensions();
    BuildSheetMap();
    PlaceEditorPanel();
    const std::string last = LastLayoutPath();
    // The error code overload keeps a failing check from throwing. A remembered layout that has
    // since gone simply leaves the label blank.
    std::error_code error;
    if (!last.empty() && std::filesystem::exists(last, error)) {
        std::ifstream file(last, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        try {
            LoadEditorDocument(bytes.str());
            lastLayoutPath_ = last;
        } catch (const std::exception&) {
            // A load that throws may stop before LoadEditorDocument has applied the label's page,
            // so the editor is emptied and given its page again here.
            editor_->Clear();
            ApplyLabelPage();
        }
    }
    // Loading the last layout does not count as an edit, so closing an untouched window asks
    // nothing.
    editor_->SetModified(false);
    platform::PlaceCentredOnScreen(*this);
}

TUtilLabelForm::~TUtilLabelForm() = default;

richtext::TRtCustomRtfEdit& TUtilLabelForm::Editor() {
    return *editor_;
}

richtext::TRtToolPanel& TUtilLabelForm::FormatToolPanel() {
    return frame_->FormatToolPanel();
}

const std::string& TUtilLabelForm::PictureFolder() const {
    return frame_->PictureFolder();
}

// --- Building the window ---

void TUtilLabelForm::BuildWindow() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // This gap must match the height of 24 given to the menu bar in BuildMenus and resizeEvent,
    // because the bar is positioned by hand and is not part of the layout.
    column->addSpacing(24);  // the menu bar

    toolbar_ = new QWidget(this);
    toolbar_->setObjectName("pnlTBar");
    toolbar_->setAutoFillBackground(true);
    auto* tools = new QHBoxLayout(toolbar_);
    tools->setContentsMargins(2, 2, 2, 2);
    const struct {
        const char* name;
        const char* caption;
        QStyle::StandardPixmap glyph;
        std::function<void()> run;
    } buttons[] = {
        {"PrintCMD", "&Print", QStyle::SP_DialogSaveButton, [this] { PrintCMDClick(); }},
        {"ClearCMD", "&Clear Label", QStyle::SP_DialogResetButton, [this] { ClearCMDClick(); }},
        {"PictureCMD", "Pict&ure", QStyle::SP_FileDialogContentsView,
         [this] { PictureCMDClick(); }},
        {"SaveLayoutCMD", "&Save Layout", QStyle::SP_DirClosedIcon,
         [this] { SaveLayoutCMDClick(); }},
        {"LoadLayoutCMD", "Loa&d Layout", QStyle::SP_DirOpenIcon, [this] { LoadLayoutCMDClick(); }},
        {"CloseCMD", "Clo&se", QStyle::SP_DialogCloseButton, [this] { close(); }},
    };
    for (const auto& button : buttons) {
        auto* tool = new QToolButton(toolbar_);
        tool->setObjectName(button.name);
        tool->setText(button.caption);
        tool->setIcon(style()->standardIcon(button.glyph));
        tool->setAutoRaise(parts_.globals.ToolBarAppearance);
        // connect keeps its own copy of the function, so the table of buttons may go out of scope
        // when this method ends.
        connect(tool, &QToolButton::clicked, this, button.run);
        tools->addWidget(tool);
        toolButtons_.push_back(tool);
    }
    tools->addStretch(1);
    column->addWidget(toolbar_);

    letters::EditorFrameSetup setup;
    setup.editorName = "WP1";
    setup.verticalRuler = true;
    setup.pictureRule = letters::PictureRule::Letterhead;
    setup.pictureFolder = parts_.globals.LogosDir;
    frame_ = new letters::EditorFrame(*this, parts_.dialogs, setup);
    // Dialogs that the frame runs take the same route as this form's own, so a modalRunner
    // supplied in parts_ covers both.
    frame_->SetModalRunner([this](QDialog& dialog) { return RunModal(dialog); });
    frame_->AddTools(
        letters::EditorPanel::Format,
        {"RTI_LEFT", "RTI_CENTER", "RTI_JUSTIFIED", "RTI_RIGHT", "RTI_BOLD", "RTI_ITALIC",
         "RTI_UNDER", "RTI_CUT", "RTI_COPY", "RTI_PASTE", "UndoCMD", "RTI_SelAll", "RTI_HideSel",
         "cmboFontName", "cmboFontSize", "cmboFontColor"});
    frame_->LayOutPanels(*column);
    // The form uses this pointer from here on, in the menu handlers, printing and layouts, so no
    // code that needs the editor may run before this point.
    editor_ = &frame_->Editor();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    auto* editorColumn = new QVBoxLayout;
    lblDimensions_ = new QLabel(this);
    lblDimensions_->setObjectName("lblDimensions");
    lblDimensions_->setStyleSheet("color: white;");
    editorColumn->addWidget(lblDimensions_);
    pnlLabel_ = new QFrame(this);
    pnlLabel_->setObjectName("pnlLabel");
    pnlLabel_->setFrameShape(QFrame::Box);
    auto* box = new QVBoxLayout(pnlLabel_);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);
    frame_->LayOutEditor(*box);
    // The editor is the label: no scroll bars, the label's page, the text no higher than it.
    editor_->SetScrollBars(richtext::TScrollStyle::ssNone);
    editor_->SetLayoutMode(richtext::TRtLayoutMode::rtlayNormal);
    editor_->SetWordWrap(false);
    richtext::TRtEditBoxModes modes = editor_->EditBoxModes();
    modes.Include(richtext::TRtEditBoxMode::rtemLimitTextHeight);
    editor_->SetEditBoxModes(modes);
    // Sequence fields get their number only when the text is merged, which PrintCMDClick does for
    // each label. Until then the editor shows the field's placeholder.
    editor_->RtfText().SetOnMailMergeGetText(
        [this](const std::string& name, richtext::TRtMMInsertTextContents& contents) {
            MergeGetText(name, contents);
        });
    frame_->SetDefaultFontSize(11);
    editor_->SetOnCharacterAttrChange(
        [this](richtext::TRtCustomRichText&, richtext::TRtSetModeControl&) {
            frame_->ApplyCharSet(parts_.globals.UseInternationalCharSet,
                                 parts_.globals.InternationalCharSet);
        });
    editorColumn->addWidget(pnlLabel_);
    editorColumn->addStretch(1);
    body->addLayout(editorColumn, 1);

    auto* grad = new TGradPanel(this);
    grad->setObjectName("GradPanel1");
    grad->SetBeginColor(parts_.globals.GradientBeginColor);
    grad->SetEndColor(parts_.globals.GradientEndColor);
    gradPanel_ = grad;
    auto* sheetColumn = new QVBoxLayout(grad);
    lblLabel_ = new QLabel(grad);
    lblLabel_->setObjectName("lblLabel");
    lblLabel_->setStyleSheet("color: navy; font-weight: bold;");
    lblLabel_->setAlignment(Qt::AlignCenter);
    sheetColumn->addWidget(lblLabel_);
    pnlPageParent_ = new QWidget(grad);
    pnlPageParent_->setObjectName("pnlPageParent");
    pnlPageParent_->setMinimumSize(200, 220);
    // The layout can resize this area without resizing the window, so resizeEvent alone would not
    // keep the map in place; eventFilter handles that case.
    pnlPageParent_->installEventFilter(this);
    pnlPage_ = new QFrame(pnlPageParent_);
    pnlPage_->setObjectName("pnlPage");
    pnlPage_->setStyleSheet("QFrame#pnlPage { background: #d8d8d8; border: 1px solid black; }");
    sheetColumn->addWidget(pnlPageParent_, 1);
    auto* entire = new QPushButton(" Fill &All Labels on this sheet ", grad);
    entire->setObjectName("EntireCMD");
    connect(entire, &QPushButton::clicked, this, [this] { EntireCMDClick(); });
    auto* clearAll = new QPushButton("Clear Sheet", grad);
    clearAll->setObjectName("ClearAllCMD");
    connect(clearAll, &QPushButton::clicked, this, [this] { ClearAllCMDClick(); });
    sheetColumn->addWidget(entire);
    sheetColumn->addWidget(clearAll);
    body->addWidget(grad);
    column->addLayout(body, 1);
}

void TUtilLabelForm::BuildMenus() {
    auto* bar = new QMenuBar(this);
    // resizeEvent finds the bar by this name, so a change here must be made there too, or the bar
    // stops following the window's width.
    bar->setObjectName("MainMenu1");
    const auto item = [this](QMenu* menu, const char* name, const char* caption,
                             std::function<void()> run) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    // After a command that asks in a dialog of the main window's, this window comes back to
    // the front.
    const auto mainCommand = [this](const char* handler, const char* caption,
                                    bool asksInADialog = false) {
        return [this, handler, caption, asksInADialog] {
            if (!parts_.runMainCommand) return;
            if (asksInADialog)
                RunMainWindowCommand(*this, [&] { parts_.runMainCommand(handler, caption); });
            else
                parts_.runMainCommand(handler, caption);
        };
    };

    QMenu* file = bar->addMenu("&File");
    item(file, "Print1", "&Print", [this] { PrintCMDClick(); });
    item(file, "PrintTestSheet1", "Print &Test Sheet", [this] { PrintTestSheet1Click(); });
    file->addSeparator();
    item(file, "PrinterSetup1", "Printer Set&up",
         mainCommand("PrintSetup1Click", "Printer Set&up", true));
    item(file, "PrinterPaperSource1", "Printer Paper &Source",
         mainCommand("PrinterPaperSource1Click", "Printer Paper &Source", true));
    QMenu* sizes = file->addMenu("&Printer Paper Si&ze");
    auto* papers = new QActionGroup(this);
    const struct {
        const char* name;
        const char* caption;
        int code;
    } paperSizes[] = {
        {"A4labelsheet1", "&A4 label sheet", platform::paper::kA4},
        {"LetterSizeLabelSheet1", "&Letter Size Label Sheet", platform::paper::kLetter},
        {"LegalSizeLabelSheet1", "L&egal Size Label Sheet", platform::paper::kLegal},
    };
    for (const auto& size : paperSizes) {
        // Copied so that the handler captures the number itself; the table it comes from is gone
        // once this method returns.
        const int code = size.code;
        QAction* action =
            item(sizes, size.name, size.caption, [this, code] { SetLabelPaperSize(code); });
        action->setCheckable(true);
        action->setData(code);
        // The group allows one checked item at a time. If the stored size is none of the three, no
        // item is checked, and RunPrintJob then leaves the printer's paper as it is.
        action->setChecked(code == parts_.globals.LabelPaperSize);
        papers->addAction(action);
        paperItems_.push_back(action);
    }
    file->addSeparator();
    item(file, "Close1", "Clo&se", [this] { close(); });

    QMenu* edit = bar->addMenu("&Edit");
    item(edit, "Undo1", "&Undo", [this] {
        editor_->RtfText().Undo();
        editor_->update();
    });
    edit->addSeparator();
    item(edit, "Cut1", "Cu&t", [this] { editor_->CutToClipboard(); });
    item(edit, "Copy1", "&Copy", [this] { editor_->CopyToClipboard(); });
    item(edit, "Paste1", "&Paste", [this] { editor_->PasteFromClipboard(); });
    item(edit, "SelectAll1", "Select &All", [this] {
        editor_->SelectText(0, static_cast<int32_t>(editor_->GetPlainText().size()) + 1);
        editor_->update();
    });
    edit->addSeparator();
    item(edit, "Find1", "&Find", [this] { frame_->FindDialog(); });
    item(edit, "Replace1", "&Replace", [this] { frame_->ReplaceDialog(); });
    // A right click in the label's text offers the same edit commands; on a picture, the
    // picture pop-up opens instead.
    auto* textPopup = new QMenu(this);
    textPopup->setObjectName("pupUtility");
    textPopup->addActions(edit->actions());
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor_, &QWidget::customContextMenuRequested, this, [this, textPopup](QPoint at) {
        if (!frame_->GraphicPopup().isVisible()) textPopup->popup(editor_->mapToGlobal(at));
    });

    QMenu* view = bar->addMenu("&View");
    const char* viewNames[] = {"ToolbarCaptionsOnly1", "ToolbarIconsOnly1",
                               "ToolbarIconsandCaptions1"};
    const char* viewCaptions[] = {"Toolbar &Captions Only", "Toolbar &Icons Only",
                                  "Toolbar Icons &and Captions"};
    // The number is the mode stored in the settings and the index into both name tables, so 0 is
    // captions, 1 is icons and 2 is both. The order here affects only the menu, which lists icons
    // first.
    for (const int mode : {1, 0, 2}) {
        QAction* action = item(view, viewNames[mode], viewCaptions[mode], [this, mode] {
            SetToolbarMode(mode);
            parts_.globals.UtilityLabelToolBar = static_cast<std::uint8_t>(mode);
            SetIniUtilityLabelToolBar(parts_.settings, parts_.globals);
        });
        action->setCheckable(true);
        action->setData(mode);
        viewItems_.push_back(action);
    }
    // These items belong to no exclusive group, and clicking one flips only its own mark. The
    // marks are therefore set afresh from the stored mode each time the menu opens.
    connect(view, &QMenu::aboutToShow, this, [this] {
        for (QAction* action : viewItems_)
            action->setChecked(action->data().toInt() == parts_.globals.UtilityLabelToolBar);
    });

    QMenu* options = bar->addMenu("&Options");
    item(options, "Preferences1", "&Preferences...",
         mainCommand("Preferences1Click", "&Preferences...", true));

    QMenu* insert = bar->addMenu("&Insert");
    item(insert, "Symbol1", "&Symbol", [this] { frame_->SymbolDialog(); });
    item(insert, "Picture1", "&Picture", [this] { PictureCMDClick(); });
    item(insert, "SequentialNumbers1", "Sequential &Numbers",
         [this] { SequentialNumbers1Click(); });

    QMenu* layouts = bar->addMenu("&Layouts");
    item(layouts, "SaveCurrentLayout1", "&Save Current Layout", [this] { SaveLayoutCMDClick(); });
    item(layouts, "LoadLayout1", "&Load Layout", [this] { LoadLayoutCMDClick(); });

    QMenu* macros = bar->addMenu("&Macros");
    item(macros, "RecordMacro1", "&Record Macro",
         mainCommand("RecordMacro1Click", "&Record Macro"));
    item(macros, "PlayMacro1", "&Play Macro", mainCommand("PlayMacro1Click", "&Play Macro"));

    QMenu* help = bar->addMenu("&Help");
    item(help, "Contents1", "&Contents", mainCommand("Contents1Click", "&Contents"));
    item(help, "UtilityLabelHelp1", "&Utility Label Help",
         [this] { platform::RequestHelp(*this, kHelpContext); });
    bar->setGeometry(0, 0, width(), 24);
}

// Heights are for 96 dots per inch and grow with the screen: at 144 the scale is 1.5, so mode 2
// gives buttons of 57 and a bar of 63. Each bar height is its button height plus 4, the toolbar's
// top and bottom margins of 2.
void TUtilLabelForm::SetToolbarMode(int mode) {
    static constexpr int kButtonHeights[] = {18, 24, 38};
    static constexpr int kBarHeights[] = {22, 28, 42};
    // The mode indexes both height tables, so a stored value beyond 2 is brought into range before
    // use.
    mode = std::clamp(mode, 0, 2);
    const double scale = logicalDpiY() / 96.0;
    for (QToolButton* button : toolButtons_) {
        button->setToolButtonStyle(mode == 0   ? Qt::ToolButtonTextOnly
                                   : mode == 1 ? Qt::ToolButtonIconOnly
                                               : Qt::ToolButtonTextUnderIcon);
        button->setFixedHeight(static_cast<int>(std::lround(kButtonHeights[mode] * scale)));
    }
    toolbar_->setFixedHeight(static_cast<int>(std::lround(kBarHeights[mode] * scale)));
    // The bar's height changes the room left for the sheet map, so the map is placed again. During
    // construction usable_ is still false and this is skipped.
    if (usable_) PlaceEditorPanel();
}

// Gives the document the label's size as its page, in twips: a width of 2.625 inches becomes 3780.
// Clearing or loading may drop these values, so call this after either one.
void TUtilLabelForm::ApplyLabelPage() {
    editor_->RtfText().SetPageMargins(
        kEditorMargin, kEditorMargin, kEditorMargin, kEditorMargin,
        static_cast<int32_t>(std::lround(record_.width * kTwipsPerInch)),
        static_cast<int32_t>(std::lround(record_.height * kTwipsPerInch)));
    editor_->Reformat();
}

void TUtilLabelForm::ShowDimensions() {
    const bool metric = parts_.globals.MetricMode;
    lblLabel_->setText(Measure(record_.height, metric) + " x " + Measure(record_.width, metric));
    lblDimensions_->setText(LabelDimensionsText(record_.height, record_.width, metric));
}

// Draws the sheet at map scale and creates one panel per position. Positions run along a row
// first: with 3 columns, position 4 is row 1, column 1, counting from 0. Panels are appended in
// that order, so panels_[position] matches the sheet's position; call this only once per form. The
// column count is a divisor and must not be 0.
void TUtilLabelForm::BuildSheetMap() {
    // Widgets added to a parent that is already visible stay hidden until shown. Hiding the page
    // first lets the show() at the end bring up the panels with it.
    pnlPage_->hide();
    const int width = MapPixels(record_.width);
    const int height = MapPixels(record_.height);
    const int left = MapPixels(record_.left);
    const int top = MapPixels(record_.top);
    const int hGap = MapPixels(record_.horizontalGap);
    // At least one pixel separates the rows, even where the real gap rounds to nothing: 0.02 inch
    // gives 0.36, which would be 0.
    const int vGap = std::max(1, MapPixels(record_.verticalGap));
    // The left margin is counted twice, so the map has equal margins on both sides; the height
    // treats the top margin in the same way.
    const int pageWidth = 2 * left + record_.columns * width + (record_.columns - 1) * hGap;
    const int pageHeight = 2 * top + record_.rows * height + (record_.rows - 1) * vGap;
    pnlPage_->resize(pageWidth, pageHeight);
    pnlPageParent_->setMinimumSize(pageWidth + 40, pageHeight + 10);
    QFont font("Arial");
    font.setPointSize(6);
    for (int position = 0; position < sheet_.Count(); ++position) {
        const int row = position / record_.columns;
        const int column = position % record_.columns;
        auto* panel = new SheetPanel(position, *this, pnlPage_);
        panel->setObjectName(QString("pnl%1").arg(position + kFirstPanelTag));
        panel->setFont(font);
        panel->setAlignment(Qt::AlignCenter);
        panel->setGeometry(left + column * (width + hGap), top + row * (height + vGap), width,
                           height);
        PaintPanel(*panel, kWhite);
        panels_.push_back(panel);
    }
    pnlPage_->show();
}

// Sizes the editor to the label's real measure on screen, so 2.625 inches at 96 dots per inch is
// 252 pixels, then sets the sheet map near the right of its area.
void TUtilLabelForm::PlaceEditorPanel() {
    const double dpiX = logicalDpiX();
    const double dpiY = logicalDpiY();
    const int width = static_cast<int>(std::lround(dpiX * record_.width));
    const int height = static_cast<int>(std::lround(dpiY * record_.height));
    const int rulerWidth = frame_->VerticalRuler()->width();
    const int rulerHeight = frame_->Ruler().height();
    // The surrounding frame also holds both rulers, and the extra 2 is the box layout's margin of
    // 1 pixel on each side.
    pnlLabel_->setFixedSize(rulerWidth + width + 2, rulerHeight + height + 2);
    editor_->setFixedSize(width, height);
    // The box limit measures against the label's size before the window is first shown.
    editor_->RtfText().SetClientSize(width, height);
    // Keeps 20 pixels free at the right and centres vertically: in an area of 240 by 220, a page
    // of 160 by 200 lands at 60, 10. The lower limit of 0 keeps the page's top left corner in view
    // when the area is too small.
    pnlPage_->move(std::max(0, pnlPageParent_->width() - pnlPage_->width() - 20),
                   std::max(0, (pnlPageParent_->height() - pnlPage_->height()) / 2));
}

void TUtilLabelForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (auto* bar = findChild<QMenuBar*>("MainMenu1")) bar->setGeometry(0, 0, width(), 24);
    if (usable_) PlaceEditorPanel();
}

// Only observes the resize. The event is passed on to the base class, so the watched widget still
// handles it.
bool TUtilLabelForm::eventFilter(QObject* watched, QEvent* event) {
    // The sheet map keeps its place at the right of its area as the layout sizes it.
    if (watched == pnlPageParent_ && event->type() == QEvent::Resize && usable_) PlaceEditorPanel();
    return QWidget::eventFilter(watched, event);
}

void TUtilLabelForm::paintEvent(QPaintEvent*) {
    letters::PaintBlueBands(*this);
}

// --- The editor's document ---

std::string TUtilLabelForm::EditorDocument() {
    std::ostringstream stream;
    editor_->SaveToStream(stream);
    return stream.str();
}

// Replaces the editor's content; an empty string gives a blank label. A load error reaches the
// caller after the old content has been cleared. The modified flag is left to the callers, which
// set it once this returns.
void TUtilLabelForm::LoadEditorDocument(const std::string& rtf) {
    editor_->Clear();
    if (!rtf.empty()) {
        std::istringstream stream(rtf);
        editor_->LoadFromStream(stream, "AUTO");
    }
    // Comes after the load, since a document may carry page settings of its own and the label's
    // size has to win.
    ApplyLabelPage();
    editor_->SetCaretPos(0);
    editor_->Reformat();
    // What is typed at the start now takes the text's attributes, and the panel shows them.
    editor_->FollowCaretAttrAfresh();
    editor_->update();
}

// Supplies the caption for a map panel. For text that starts with a blank line and then "Files",
// passing true returns "Files" and passing false returns the blank line. Only the second line is
// tried, so two blank lines still give an empty caption.
QString TUtilLabelForm::FirstTextLine(bool secondWhenEmpty) {
    const QStringList lines = QString::fromStdU16String(editor_->GetPlainText()).split("\r\n");
    if (lines.isEmpty()) return {};
    if (secondWhenEmpty && lines[0].trimmed().isEmpty() && lines.size() > 1) return lines[1];
    return lines[0];
}

// --- The sheet map ---

QString TUtilLabelForm::PanelCaption(int position) const {
    return sheet_.Contains(position) ? panels_[static_cast<std::size_t>(position)]->text()
                                     : QString();
}

// Reads the colour that PaintPanel stored. A position outside the sheet gives an invalid colour,
// not white.
QColor TUtilLabelForm::PanelColor(int position) const {
    return sheet_.Contains(position)
               ? panels_[static_cast<std::size_t>(position)]->property("panelColor").value<QColor>()
               : QColor();
}

// Stores the editor's document as it is now, so later edits do not reach this position until it is
// clicked again. It also ends fill-all mode, which makes printing load each position's own copy.
void TUtilLabelForm::PanelClick(int position) {
    if (!sheet_.Contains(position)) return;
    fillAll_ = false;
    QLabel& panel = *panels_[static_cast<std::size_t>(position)];
    panel.setText(FirstTextLine(false).left(sheet_.CaptionLength()));
    // A white panel turns silver, and further clicks alternate grey and silver, so a repeated
    // assignment is visible even when the caption stays the same.
    PaintPanel(panel, PanelColor(position) == kSilver ? kGrey : kSilver);
    sheet_.Assign(position, EditorDocument());
}

void TUtilLabelForm::PanelDblClick(int position) {
    if (!sheet_.Contains(position)) return;
    sheet_.Free(position);
    QLabel& panel = *panels_[static_cast<std::size_t>(position)];
    panel.clear();
    PaintPanel(panel, kWhite);
}

// Gives the whole sheet the current document, serialised once. With fillAll_ set, printing works
// from the document in the editor instead of loading the stored copies. Unlike a single click, it
// falls back to the second line for the caption when the first is blank.
void TUtilLabelForm::EntireCMDClick() {
    fillAll_ = true;
    const QString text = FirstTextLine(true).left(sheet_.CaptionLength());
    const std::string document = EditorDocument();
    for (int position = sheet_.FirstPosition(); position <= sheet_.LastPosition(); ++position) {
        sheet_.Assign(position, document);
        QLabel& panel = *panels_[static_cast<std::size_t>(position)];
        if (panel.text().isEmpty()) {
            panel.setText(text);
            PaintPanel(panel, kSilver);
        }
    }
}

void TUtilLabelForm::ClearAllCMDClick() {
    for (int position = sheet_.FirstPosition(); position <= sheet_.LastPosition(); ++position) {
        QLabel& panel = *panels_[static_cast<std::size_t>(position)];
        panel.clear();
        PaintPanel(panel, kWhite);
    }
    sheet_.FreeAll();
}

// --- Printing ---

void TUtilLabelForm::SetLabelPaperSize(int code) {
    parts_.globals.LabelPaperSize = code;
    for (QAction* action : paperItems_) action->setChecked(action->data().toInt() == code);
}

// Shared frame for both kinds of print: sets paper and portrait orientation, runs the draw
// callback on a new job and puts the printer back. Returns true only if the job was ended
// normally; an exception is shown to the user and gives false.
bool TUtilLabelForm::RunPrintJob(const std::function<void(PrintTarget&)>& draw) {
    platform::PrinterDevice& printer = parts_.printer;
    const int paper = parts_.globals.LabelPaperSize;
    // Other codes leave the printer's paper alone, both now and when it is restored.
    const bool setPaper = paper == platform::paper::kLetter || paper == platform::paper::kLegal ||
                          paper == platform::paper::kA4;
    const std::optional<int> oldPaper = printer.PaperSize();
    const platform::PageOrientation oldOrientation = printer.Orientation();
    // Runs on success and failure alike. A job still open here was interrupted by an exception, so
    // it is aborted before the settings go back. The old paper is restored only if the printer
    // reported one and it differs.
    platform::Finally restore([&] {
        if (printer.Printing()) printer.Abort();
        if (setPaper && oldPaper && *oldPaper != paper) printer.SetPaperSize(*oldPaper);
        printer.SetOrientation(oldOrientation);
    });
    try {
        // Paper and orientation are set before the job begins, so that its canvas and printable
        // area belong to the chosen page.
        if (setPaper) printer.SetPaperSize(paper);
        printer.SetOrientation(platform::PageOrientation::Portrait);
        platform::Canvas& canvas = printer.BeginJob("Office Labels");
        canvas.MoveTo(0, 0);
        PrintTarget target(canvas, printer.PrintableArea());
        draw(target);
        printer.EndJob();
        return true;
    } catch (const std::exception& error) {
        Say(error.what());
        return false;
    }
}

// Draws whatever the editor holds now; the caller loads and merges the text first if that is
// wanted. The origin takes the printer's offsets into account, so text lines up with the sheet and
// not with the printable area.
void TUtilLabelForm::DrawEditorAt(PrintTarget& target, int position) {
    const labels::TwipsPoint at =
        sheet_.PrintOrigin(position, target.inches.OffsetX(), target.inches.OffsetY());
    editor_->SetScreenResMode(richtext::TRtScreenResMode::rm1440);
    // Puts the editor back in its normal screen mode even if drawing throws; otherwise the label
    // on screen would stay in the print resolution.
    platform::Finally back(
        [this] { editor_->SetScreenResMode(richtext::TRtScreenResMode::rmNormal); });
    editor_->PrintLinesOnCanvas(target.twips, at.x, 0, 0, 0, at.y);
}

bool TUtilLabelForm::PrintCMDClick() {
    if (!platform::PrinterReady(parts_.dialogs, parts_.printer)) return false;
    if (!sheet_.AnyInUse()) {
        Say("Select a label to print");
        return false;
    }
    if (parts_.globals.ConfirmEnvelopePrint && parts_.confirmPrint && !parts_.confirmPrint())
        return false;
    // The loop below loads other documents into the editor and merges numbers into it, so the
    // user's text and modified flag are saved first. They come back after RunPrintJob has
    // finished, whether it printed or failed.
    const std::string saved = EditorDocument();
    const bool wasModified = editor_->Modified();
    platform::Finally restore([&] {
        LoadEditorDocument(saved);
        editor_->SetModified(wasModified);
    });
    return RunPrintJob([&](PrintTarget& target) {
        for (int position = sheet_.FirstPosition(); position <= sheet_.LastPosition(); ++position) {
            if (!sheet_.Position(position).inUse) continue;
            // In fill-all mode the same document stays loaded and is merged again for each
            // position, so a sequence field moves on from label to label. Otherwise each
            // position's stored copy is loaded first.
            if (!fillAll_) LoadEditorDocument(sheet_.Position(position).text);
            editor_->MergeText();
            DrawEditorAt(target, position);
        }
    });
}

bool TUtilLabelForm::PrintTestSheet1Click() {
    if (!platform::PrinterReady(parts_.dialogs, parts_.printer)) return false;
    if (!AskYesNo("This will print a sheet with the current settings, and outline all the labels "
                  "on the sheet.\r\n\r\nYou can print on plain paper, then compare the printout "
                  "with an actual label sheet.\r\n\r\n\r\nContinue?",
                  "Print Test Label Sheet"))
        return false;
    // Covers the whole sheet whether or not positions are in use. The text is drawn without
    // merging, so a test sheet uses up no sequence numbers, and the editor needs no saving because
    // its document is not replaced.
    return RunPrintJob([&](PrintTarget& target) {
        const float offsetX = target.inches.OffsetX();
        const float offsetY = target.inches.OffsetY();
        target.inches.Canvas().SetPen(platform::colors::kBlack, 1);
        for (int position = sheet_.FirstPosition(); position <= sheet_.LastPosition(); ++position) {
            const labels::OfficeLabelPosition& at = sheet_.Position(position);
            // Positions are measured from the sheet's corner but drawing starts at the printable
            // area, so the offset is taken off: a label at 0.5 inch with an offset of 0.2 is drawn
            // at 0.3. Width and height stay as they are.
            target.inches.DrawRectInches(at.x - offsetX, at.y - offsetY, at.x - offsetX + at.width,
                                         at.y - offsetY + at.height);
        }
        for (int position = sheet_.FirstPosition(); position <= sheet_.LastPosition(); ++position)
            DrawEditorAt(target, position);
    });
}

// --- Sequential numbers ---

void TUtilLabelForm::SequentialNumbers1Click() {
    TSeqNumsForm form(nextNumber_, digits_, this);
    if (RunModal(form) != QDialog::Accepted) return;
    InsertSequenceField(form.Number(), form.Digits());
    // Focus returns to the text so that typing can go on after the field, but only when the window
    // is on screen.
    if (isVisible()) editor_->setFocus();
}

void TUtilLabelForm::InsertSequenceField(long long nextNumber, int digits) {
    const int shownDigits = digits_;
    nextNumber_ = nextNumber;
    digits_ = digits;
    // The number settings above are already stored at this point, so they apply to later merges
    // even when the editor refuses the change and no field is inserted.
    if (!editor_->BeginChange()) return;
    const std::u16string display =
        u"<<" + std::u16string(static_cast<std::size_t>(shownDigits), u'#') + u">>";
    editor_->RtfText().InsertInsertpoint(u' ', 0, display, kSequenceField, {});
    editor_->Reformat();
    editor_->DoChange();
    editor_->update();
}

// Answers the editor's request for a field's text during a merge. Names are compared in upper
// case, and fields other than the sequence field are left untouched.
void TUtilLabelForm::MergeGetText(const std::string& fieldName,
                                  richtext::TRtMMInsertTextContents& contents) {
    if (QString::fromStdString(fieldName).toUpper() != kSequenceField) return;
    // Held in a member so that the text outlives this call; the next sequence field overwrites it.
    sequenceValue_ = ZeroPadNumber(nextNumber_, digits_).toStdString();
    contents.Value = sequenceValue_;
    contents.Options &= static_cast<uint16_t>(~richtext::mmValueEmpty);
    // Counts per field, not per label: starting at 7, two fields on one label take 7 and 8.
    // Printing does not reset the counter, so the next job carries on, and the Sequential Numbers
    // dialog opens with the next value.
    ++nextNumber_;
}

// --- Layouts ---

std::string TUtilLabelForm::LastLayoutPath() const {
    const std::string& name = parts_.lblUT.LastLayout(kind_);
    if (name.empty()) return {};
    // Joining paths keeps a name that is already absolute and ignores the folder, so both a bare
    // file name and a full path work here.
    return (std::filesystem::path(parts_.globals.LayoutsDir) / name).string();
}

bool TUtilLabelForm::SaveLayoutCMDClick() {
    TInputDlg input;
    input.LabelCaption = "Enter a Name for the Current Layout";
    input.InputString =
        QString::fromStdString(labels::TlblUT::ExtractLayoutName(parts_.lblUT.LastLayout(kind_)));
    input.SetValidInput(TValidInput::inAlphaNumber);
    input.BeginColor = QColor(0, 0, 0);
    input.EndColor = QColor(0, 0, 255);
    if (!parts_.shellDialogs.ExecuteInput(input)) return false;
    const std::string name = input.InputString.trimmed().toStdString();
    // A name made only of spaces is treated like a cancelled dialog, and nothing is stored.
    if (name.empty()) return false;
    const std::string path = labels::OfficeLayoutPath(parts_.globals.LayoutsDir, name, kind_);
    std::error_code error;
    if (std::filesystem::exists(path, error) &&
        !AskYesNo("Do you want to overwrite \"" + name + "\"?\r\n", "FIle Exists"))
        return false;
    parts_.lblUT.SetLastLayout(kind_, path);
    parts_.lblUT.SaveToFile();
    try {
        std::filesystem::create_directories(parts_.globals.LayoutsDir, error);
        platform::WriteFileAtomicallyOwnerOnly(path, EditorDocument());
    } catch (const std::exception& failure) {
        Say(failure.what());
        return false;
    }
    lastLayoutPath_ = path;
    editor_->SetModified(false);
    return true;
}

bool TUtilLabelForm::LoadLayoutCMDClick() {
    TUTLayoutListForm list(labels::ListOfficeLayouts(parts_.globals.LayoutsDir, kind_),
                           record_.description, parts_.dialogs, this);
    if (list.Empty()) {
        Say("There are no Layouts available for this label.\r\n\r\n First configure the label the "
            "way you want it,\r\n then use the \"Save Layout\" button.\r\n\r\nYou can save many "
            "Layouts for future use.\r\n\r\n",
            " Layouts Not Available for this Envelope");
        return false;
    }
    // Accepting the dialog without a chosen file counts as cancelling.
    if (RunModal(list) != QDialog::Accepted || list.Result().empty()) return false;
    std::ifstream file(list.Result(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    try {
        LoadEditorDocument(bytes.str());
    } catch (const std::exception& failure) {
        Say(failure.what());
        return false;
    }
    editor_->SetModified(false);
    lastLayoutPath_ = list.Result();
    // The layout is remembered only after it has loaded, so a file that fails to load does not
    // become the one opened next time.
    parts_.lblUT.SetLastLayout(kind_, list.Result());
    parts_.lblUT.SaveToFile();
    return true;
}

// --- Other commands ---

void TUtilLabelForm::ClearCMDClick() {
    if (parts_.dialogs.ShowMessage(
            {platform::MessageKind::Confirmation, platform::Buttons::OkCancel,
             "Erase Label text and graphics?"}) != platform::DialogResult::Ok)
        return;
    // Empties only the editor. Documents already assigned to sheet positions are separate copies
    // and stay there.
    editor_->Clear();
    ApplyLabelPage();
    // Clearing counts as an edit, so closing the window afterwards offers to save.
    editor_->SetModified(true);
}

bool TUtilLabelForm::PictureCMDClick() {
    return frame_->ChoosePicture();
}

bool TUtilLabelForm::InsertPictureFile(const std::string& file) {
    return frame_->InsertPictureFile(file);
}

void TUtilLabelForm::closeEvent(QCloseEvent* event) {
    if (usable_ && editor_->Modified() &&
        AskYesNo("Do you want to save this Label Layout first?", {}))
        SaveLayoutCMDClick();
    event->accept();
}

void TUtilLabelForm::Say(const std::string& text, const std::string& title) {
    parts_.dialogs.ShowMessage(
        {platform::MessageKind::Information, platform::Buttons::Ok, text, title});
}

// Only an explicit Yes gives true; any other result counts as a no, so callers may put the action
// that needs consent behind it.
bool TUtilLabelForm::AskYesNo(const std::string& text, const std::string& title) {
    return parts_.dialogs.ShowMessage(
               {platform::MessageKind::Confirmation, platform::Buttons::YesNo, text, title}) ==
           platform::DialogResult::Yes;
}

// One way in for modal dialogs: a supplied modalRunner replaces exec(), and its return value is
// read as a QDialog result code.
int TUtilLabelForm::RunModal(QDialog& dialog) {
    return parts_.modalRunner ? parts_.modalRunner(dialog) : dialog.exec();
}

}  // namespace lks::shell
