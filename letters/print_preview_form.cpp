/*
 * Shows the letter editor's pages in a preview with a tool bar and labels for zoom and page. The
 * constructor switches the live editor to the print layout and links it to the preview; the
 * destructor undoes both, so the editor must outlive the form. In between, the preview drives the
 * form through callbacks that refresh the labels, print, set up the printer or move the caret. The
 * zoom is read from the settings on showing and stored on closing.
 */
#include "letters/print_preview_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "letters/program_settings.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/tool_bar.h"

namespace lks::letters {

TPrtPreviewForm::TPrtPreviewForm(richtext::TRtCustomRtfEdit& editor, PrintPreviewServices services,
                                 QWidget* parent)
    : QDialog(parent), editor_(editor), services_(std::move(services)) {
    setObjectName("PrtPreviewForm");
    setWindowTitle("Print Preview");
    resize(440, 460);
    // The old mode and wrap must be read before the setters below change them, since the
    // destructor puts these values back.
    savedMode_ = static_cast<int>(editor_.ScreenResMode());
    savedWrap_ = editor_.WordWrap();
    editor_.SetWordWrap(false);
    editor_.SetScreenResMode(richtext::TRtScreenResMode::rm1440);
    editor_.Reformat();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new richtext::TRtToolBar(this);
    toolBar_->setObjectName("RtToolBar1");
    toolBar_->InitButtons();
    {
        using A = richtext::TRtTbIcon2;
        toolBar_->SetActionIcons({A::SelExit, A::SelPrint, A::SelPrintSetup, A::SelZoomIn,
                                  A::SelZoomOut, A::SelNextPage, A::SelPriorPage});
    }
    layout->addWidget(toolBar_);

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName("ScrollBox1");
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // PlacePreview sizes the preview itself, so the scroll area must not stretch it.
    scrollBox_->setWidgetResizable(false);
    scrollBox_->setBackgroundRole(QPalette::Dark);
    layout->addWidget(scrollBox_, 1);
    preview_ = new richtext::TRtPreview;
    preview_->SetPrintMode(richtext::ppmUseBorders | richtext::ppmPrintFrame |
                           richtext::ppmIgnoreSelection | richtext::ppmUseEvents);
    preview_->SetColumns(1);
    preview_->SetRows(1);
    preview_->SetAutoUpdateIntervall(1000);
    preview_->SetAutoUpdate(true);
    // The preview was created without a parent; setWidget makes the scroll area its owner.
    scrollBox_->setWidget(preview_);
    // The viewport's resize events do not go to the dialog, so eventFilter watches for them.
    scrollBox_->viewport()->installEventFilter(this);

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* row = new QHBoxLayout(panel);
    zoomLabel_ = new QLabel(panel);
    zoomLabel_->setObjectName("ZoomLabel");
    auto* pageCaption = new QLabel("Page", panel);
    pageLabel_ = new QLabel("1", panel);
    pageLabel_->setObjectName("PageLabel");
    row->addWidget(zoomLabel_);
    row->addStretch(1);
    row->addWidget(pageCaption);
    row->addWidget(pageLabel_);
    layout->addWidget(panel);

    // The callbacks are set before the editor and the tool bar are linked below, so a change
    // raised by the linking already reaches the labels.
    preview_->SetOnChangeCurrentZooming([this] {
        zoomLabel_->setText(ZoomText());
        PlacePreview();
    });
    preview_->SetOnChangePagenumber([this] { pageLabel_->setText(PageText()); });
    preview_->SetOnClose([this] { close(); });
    preview_->SetOnPrint([this] { PrintAll(); });
    preview_->SetOnPrinterSetup([this] { PrinterSetup(); });
    // The page that holds the caret is framed in red.
    preview_->SetOnDrawPage([this](QPainter& painter, int index, const QRect& rect) {
        if (index != editor_.GetCaretPage()) return;
        painter.setPen(QPen(Qt::red, 1));
        painter.drawRect(QRect(QPoint(rect.left() + 2, rect.top() + 2),
                               QPoint(rect.right() - 1, rect.bottom() - 1)));
    });
    // A click on a page moves the caret there.
    preview_->SetOnClickPage([this](int page) {
        if (page > preview_->LastPage()) return;
        editor_.GotoPage(page);
        preview_->update();
    });
    preview_->SetRtRichText(&editor_);
    preview_->SetRtToolBar(toolBar_);
    // Without a printer there is nothing to print or set up.
    const bool printer = services_.printer != nullptr;
    toolBar_->EnableButton(0, richtext::kViewPrintGroup, 1, printer);
    // Setup needs both a printer and a function that runs its dialog; printing needs only the
    // printer.
    toolBar_->EnableButton(0, richtext::kViewPrintGroup, 2, printer && services_.printerSetup);
    // Runs last, so a kept place overrides the default size set above and the form's widgets
    // already exist.
    if (services_.restorePlacement) services_.restorePlacement(*this);
}

// Automatic updates stop and the editor is unlinked before its layout changes back, so the preview
// does not follow a half-restored editor. The preview is still alive here, because Qt deletes
// child widgets in the base class destructor, after this body.
TPrtPreviewForm::~TPrtPreviewForm() {
    preview_->SetAutoUpdate(false);
    preview_->SetRtRichText(nullptr);
    editor_.SetScreenResMode(static_cast<richtext::TRtScreenResMode>(savedMode_));
    editor_.SetWordWrap(savedWrap_);
    editor_.Reformat();
}

QToolButton* TPrtPreviewForm::ToolButton(int group, int number) const {
    return toolBar_->ButtonOf(group, number);
}

QString TPrtPreviewForm::ZoomText() const {
    return QString::number(preview_->CurrentZooming()) + "%";
}

QString TPrtPreviewForm::PageText() const {
    // The preview counts pages from 0, so its page 0 is shown as 1.
    return QString::number(preview_->PageNumber() + 1);
}

void TPrtPreviewForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    preview_->UpdateLinkedControls();
    preview_->SetZooming(services_.settings.LastPrintPreviewZoom());
    // The labels are filled directly, so they are right even when setting the zoom raises no
    // change.
    zoomLabel_->setText(ZoomText());
    pageLabel_->setText(PageText());
    PlacePreview();
    preview_->update();
}

void TPrtPreviewForm::PlacePreview() {
    const QSize area = scrollBox_->viewport()->size();
    // In a stretch mode the viewport sets the size, less 2 pixels each way: 400 by 300 gives 398
    // by 298. Otherwise the preview takes the size it has computed.
    if ((preview_->PrintMode() & (richtext::ppmStretchWidth | richtext::ppmStretchHeight)) != 0) {
        preview_->setGeometry(0, 0, area.width() - 2, area.height() - 2);
        return;
    }
    const QSize size = preview_->ComputedSize();
    preview_->resize(size);
    // Centred in the scroll box while it fits; a larger page scrolls from its corner.
    scrollBox_->setAlignment(Qt::AlignCenter);
}

bool TPrtPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollBox_->viewport() && event->type() == QEvent::Resize) PlacePreview();
    return QDialog::eventFilter(watched, event);
}

void TPrtPreviewForm::PrintAll() {
    if (services_.printer == nullptr) return;
    if (!platform::PrinterReady(services_.dialogs, *services_.printer)) return;
    try {
        // A standard exception ends here as a message, so the preview stays open and the failure
        // does not travel back through the print callback.
        editor_.Print(*services_.printer);
    } catch (const std::exception& e) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok,
             std::string("The letter could not be printed: ") + e.what()});
    }
}

// A cancelled setup changes nothing here. After a confirmed one the editor is reformatted first,
// so that the preview is linked and placed from the new pages.
void TPrtPreviewForm::PrinterSetup() {
    if (services_.printer == nullptr || !services_.printerSetup) return;
    if (!services_.printerSetup(*services_.printer, this)) return;
    // Another paper may change the pages.
    editor_.Reformat();
    preview_->SetRtRichText(&editor_);
    preview_->UpdateLinkedControls();
    PlacePreview();
}

void TPrtPreviewForm::done(int result) {
    if (!zoomStored_) {
        // Set before the saving, so the zoom and place are stored at most once in the form's life,
        // even if a save throws. The saving comes before QDialog::done, which hides the form.
        zoomStored_ = true;
        services_.settings.SetLastPrintPreviewZoom(preview_->CurrentZooming());
        services_.settings.SaveLastPrintPreviewZoom();
        if (services_.savePlacement) services_.savePlacement(*this);
    }
    QDialog::done(result);
}

}  // namespace lks::letters
