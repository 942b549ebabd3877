#include "letters/print_preview_form.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"

namespace lks::letters {

namespace {

int Key(int group, int number) {
    return group * 100 + number;
}

}  // namespace

TPrtPreviewForm::TPrtPreviewForm(richtext::TRtCustomRtfEdit& editor, PrintPreviewServices services,
                                 QWidget* parent)
    : QDialog(parent), editor_(editor), services_(services) {
    setObjectName("PrtPreviewForm");
    setWindowTitle("Print Preview");
    resize(440, 460);
    savedMode_ = static_cast<int>(editor_.ScreenResMode());
    savedWrap_ = editor_.WordWrap();
    editor_.SetWordWrap(false);
    editor_.SetScreenResMode(richtext::TRtScreenResMode::rm1440);
    editor_.Reformat();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("RtToolBar1");
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(toolBar_);
    AddButton("Exit", "E&xit", richtext::kFileGroup, 1);
    AddButton("Print", "&Print", richtext::kViewPrintGroup, 1);
    AddButton("PrinterSetup", "Printer &Setup", richtext::kViewPrintGroup, 2);
    AddButton("ZoomIn", "Zoom &In", richtext::kViewPrintGroup, 5);
    AddButton("ZoomOut", "Zoom &Out", richtext::kViewPrintGroup, 6);
    AddButton("NextPage", "&Next Page", richtext::kViewPrintGroup, 7);
    AddButton("PreviousPage", "P&revious Page", richtext::kViewPrintGroup, 8);
    // No printer set-up road stands behind the preview yet.
    ToolButton(richtext::kViewPrintGroup, 2)->setVisible(false);
    ToolButton(richtext::kViewPrintGroup, 1)->setEnabled(services_.printer != nullptr);

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName("ScrollBox1");
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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
    scrollBox_->setWidget(preview_);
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

    preview_->OnChangeCurrentZooming = [this] {
        zoomLabel_->setText(ZoomText());
        PlacePreview();
    };
    preview_->OnChangePagenumber = [this] { pageLabel_->setText(PageText()); };
    preview_->OnClose = [this] { close(); };
    preview_->OnPrint = [this] { PrintAll(); };
    // The page that holds the caret is framed in red.
    preview_->OnDrawPage = [this](QPainter& painter, int index, const QRect& rect) {
        if (index != editor_.GetCaretPage()) return;
        painter.setPen(QPen(Qt::red, 1));
        painter.drawRect(QRect(QPoint(rect.left() + 2, rect.top() + 2),
                               QPoint(rect.right() - 1, rect.bottom() - 1)));
    };
    // A click on a page moves the caret there.
    preview_->OnClickPage = [this](int page) {
        if (page > preview_->LastPage()) return;
        editor_.GotoPage(page);
        preview_->update();
    };
    preview_->SetRtRichText(&editor_);
    preview_->SetRtToolBar(this);
}

TPrtPreviewForm::~TPrtPreviewForm() {
    preview_->SetAutoUpdate(false);
    preview_->SetRtRichText(nullptr);
    editor_.SetScreenResMode(static_cast<richtext::TRtScreenResMode>(savedMode_));
    editor_.SetWordWrap(savedWrap_);
    editor_.Reformat();
}

QAction* TPrtPreviewForm::ToolButton(int group, int number) const {
    return buttons_.value(Key(group, number), nullptr);
}

QString TPrtPreviewForm::ZoomText() const {
    return QString::number(preview_->CurrentZooming()) + "%";
}

QString TPrtPreviewForm::PageText() const {
    return QString::number(preview_->PageNumber() + 1);
}

void TPrtPreviewForm::AddButton(const QString& name, const QString& caption, int group,
                                int number) {
    QAction* action = toolBar_->addAction(caption);
    action->setObjectName(name);
    buttons_.insert(Key(group, number), action);
    connect(action, &QAction::triggered, this, [this, group, number] {
        int kind = richtext::kButtonDown;
        preview_->ExecuteToolCommand(kind, group, number);
    });
}

void TPrtPreviewForm::SelectButton(int group, int number) {
    if (QAction* a = ToolButton(group, number); a != nullptr && a->isCheckable())
        a->setChecked(true);
}

void TPrtPreviewForm::DeselectButton(int group, int number) {
    if (QAction* a = ToolButton(group, number); a != nullptr && a->isCheckable())
        a->setChecked(false);
}

void TPrtPreviewForm::EnableButton(int group, int number, bool enabled) {
    if (QAction* a = ToolButton(group, number)) a->setEnabled(enabled);
}

void TPrtPreviewForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    preview_->UpdateLinkedControls();
    preview_->SetZooming(services_.globals.LastPrintPreviewZoom);
    zoomLabel_->setText(ZoomText());
    pageLabel_->setText(PageText());
    PlacePreview();
    preview_->update();
}

void TPrtPreviewForm::PlacePreview() {
    const QSize area = scrollBox_->viewport()->size();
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
    try {
        editor_.Print(*services_.printer);
    } catch (const std::exception& e) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok,
             std::string("The letter could not be printed: ") + e.what()});
    }
}

void TPrtPreviewForm::done(int result) {
    if (!zoomStored_) {
        zoomStored_ = true;
        services_.globals.LastPrintPreviewZoom = preview_->CurrentZooming();
        shell::SetIniLastPrintPreviewZoom(services_.settings, services_.globals);
    }
    QDialog::done(result);
}

}  // namespace lks::letters
