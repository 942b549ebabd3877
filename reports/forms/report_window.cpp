#include "reports/forms/report_window.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>

#include "platform/printer_device.h"
#include "platform/qt/form_gradient.h"
#include "platform/qt/help_request.h"
#include "platform/scope_guard.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/print_dialog.h"
#include "richtext/editor/qt/rich_text.h"

namespace lks::reports {

namespace {

QFont ToQFont(const NamedReportFont& font) {
    QFont q(QString::fromStdString(font.Name), font.Font.Size);
    q.setBold(font.Font.Bold);
    q.setItalic(font.Font.Italic);
    q.setUnderline(font.Font.Underline);
    q.setStrikeOut(font.Font.StrikeOut);
    return q;
}

NamedReportFont FromQFont(const QFont& q, platform::Color color) {
    NamedReportFont font;
    font.Name = q.family().toStdString();
    font.Font.Size = q.pointSize() > 0 ? q.pointSize() : 8;
    font.Font.Bold = q.bold();
    font.Font.Italic = q.italic();
    font.Font.Underline = q.underline();
    font.Font.StrikeOut = q.strikeOut();
    font.Font.Color = color;
    return font;
}

}  // namespace

ReportWindow::ReportWindow(ReportWindowServices services, const char* name, const char* caption,
                           const char* banner, QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      menus_(new QMenuBar(this)),
      buttons_(new QHBoxLayout),
      layout_(new QVBoxLayout(this)),
      editor_(new richtext::TRtRichText(this)),
      warning_(new QLabel(this)),
      pageItem_(new QLabel(this)),
      lineItem_(new QLabel(this)),
      dateItem_(new QLabel(this)) {
    setObjectName(name);
    setWindowTitle(caption);
    editor_->setObjectName("RtRichText1");
    editor_->SetScrollBars(richtext::TScrollStyle::ssBoth);
    editor_->SetDialogs(services_.dialogs);
    layout_->setMenuBar(menus_);
    fileMenu_ = menus_->addMenu("&File");
    QAction* print = fileMenu_->addAction("&Print", this, [this] { PrintCMDClick(); });
    QAction* reverse = fileMenu_->addAction("Print Pages in &Reverse Order", this,
                                            [this] { PrintReverseClick(); });
    QAction* save = fileMenu_->addAction("&Save Report", this, [this] { SaveReportClick(); });
    fileMenu_->addSeparator();
    fileMenu_->addAction("E&xit", this, &QDialog::reject);
    connect(fileMenu_, &QMenu::aboutToShow, this, [this, print, reverse, save] {
        reverse->setEnabled(editor_->GetPageCount() > 1);
        print->setEnabled(HasReport());
        save->setEnabled(HasReport());
    });
    QMenu* edit = menus_->addMenu("&Edit");
    edit->addAction("Cu&t", this, [this] { editor_->CutToClipboard(); });
    edit->addAction("&Copy", this, [this] { editor_->CopyToClipboard(); });
    edit->addAction("&Paste", this, [this] { editor_->PasteFromClipboard(); });
    edit->addAction("&Select All", this, [this] { editor_->SelectText(0, 16777215); });
    edit->addSeparator();
    edit->addAction("&Find", this, [this] { FindClick(); });
    edit->addAction("&Replace", this, [this] { ReplaceClick(); });
    formatMenu_ = menus_->addMenu("F&ormat");
    help_ = menus_->addAction("&Help");
    help_->setObjectName("Help1");
    connect(help_, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });

    auto* label = new QLabel(banner, this);
    label->setObjectName("lblMode");
    label->setStyleSheet("color: white");
    layout_->addWidget(label);
    auto* zoom = new QComboBox(this);
    zoom->setObjectName("cmboZoom");
    for (int percent : {25, 50, 75, 100, 125, 150, 175, 200})
        zoom->addItem(QString::number(percent));
    zoom->setCurrentText("100");
    connect(zoom, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        editor_->SetZooming(text.toInt());
        editor_->setFocus();
    });
    buttons_->addWidget(zoom);
    layout_->addWidget(MakeFormatPanel());
    layout_->addLayout(buttons_);
    warning_->setObjectName("pnlWarning");
    warning_->setStyleSheet("background: yellow; color: black; padding: 4px");
    warning_->hide();
    layout_->addWidget(warning_);
    layout_->addWidget(editor_, 1);
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setStyleSheet("QLabel { color: white; }");
    pageItem_->setMinimumWidth(160);
    lineItem_->setMinimumWidth(60);
    dateItem_->setMinimumWidth(120);
    status->addWidget(pageItem_);
    status->addWidget(lineItem_);
    status->addWidget(dateItem_);
    layout_->addWidget(status);
    layout_->setContentsMargins(10, 4, 10, 4);
    editor_->SetOnChange([this] {
        TagCharacterSet();
        UpdateStatusBar();
    });
    if (services_.loadFont) font_ = services_.loadFont();
    resize(900, 640);
}

ReportWindow::~ReportWindow() = default;

QWidget* ReportWindow::MakeFormatPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlFormat");
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet("QWidget#pnlFormat { background: #d4d0c8; }");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    const auto tool = [&](const char* name, const char* caption, std::function<void()> run) {
        auto* button = new QToolButton(panel);
        button->setObjectName(name);
        button->setText(caption);
        connect(button, &QToolButton::clicked, this, std::move(run));
        row->addWidget(button);
    };
    using richtext::TOneWrtStyle;
    const auto toggle = [this](TOneWrtStyle style) {
        richtext::TAttr attr = editor_->GetCurrentAttr();
        attr.Style.Set(style, !attr.Style.Contains(style));
        if (style == TOneWrtStyle::afsSuper) attr.Style.Exclude(TOneWrtStyle::afsSub);
        if (style == TOneWrtStyle::afsSub) attr.Style.Exclude(TOneWrtStyle::afsSuper);
        editor_->SetCurrentAttr(attr);
        editor_->setFocus();
    };
    const auto align = [this](richtext::TParAlign alignment) {
        editor_->RtfText().SetAlignment(alignment);
        editor_->update();
        editor_->setFocus();
    };
    tool("LeftAlignBtn", "Left", [=] { align(richtext::TParAlign::paralLeft); });
    tool("CenterAlignBtn", "Center", [=] { align(richtext::TParAlign::paralCenter); });
    tool("RightAlignBtn", "Right", [=] { align(richtext::TParAlign::paralRight); });
    tool("BoldBtn", "B", [=] { toggle(TOneWrtStyle::afsBold); });
    tool("ItalicBtn", "I", [=] { toggle(TOneWrtStyle::afsItalic); });
    tool("UnderlineBtn", "U", [=] { toggle(TOneWrtStyle::afsUnderline); });
    tool("StrikeOutBtn", "S", [=] { toggle(TOneWrtStyle::afsStrikeOut); });
    tool("SuperscriptBtn", "x\u00b2", [=] { toggle(TOneWrtStyle::afsSuper); });
    tool("SubscriptBtn", "x\u2082", [=] { toggle(TOneWrtStyle::afsSub); });
    auto* size = new QComboBox(panel);
    size->setObjectName("cmboFontSize");
    for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
        size->addItem(QString::number(points));
    size->setCurrentText("10");
    connect(size, &QComboBox::textActivated, this, [this](const QString& text) {
        richtext::TAttr attr = editor_->GetCurrentAttr();
        attr.Size = static_cast<uint8_t>(std::clamp(text.toInt(), 1, 255));
        editor_->SetCurrentAttr(attr);
        editor_->setFocus();
    });
    row->addWidget(size);
    row->addStretch();
    return panel;
}

bool ReportWindow::HasReport() const {
    return editor_->GetPlainText().size() > 1;
}

void ReportWindow::Say(const std::string& text) {
    services_.dialogs.ShowMessage(
        {platform::MessageKind::Information, platform::Buttons::Ok, text});
}

bool ReportWindow::Ask(platform::MessageKind kind, const std::string& text,
                       const std::string& title) {
    return services_.dialogs.ShowMessage({kind, platform::Buttons::YesNo, text, title}) ==
           platform::DialogResult::Yes;
}

void ReportWindow::ShowProgress(const std::string& text) {
    warning_->setText(QString::fromStdString(text));
    warning_->show();
}

void ReportWindow::Build(const std::function<void(ReportText&, const ReportProgress&)>& build) {
    ShowProgress("Searching...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    editor_->BeginTextBuild();
    platform::Finally end([this] {
        editor_->SetCaretPos(0);
        editor_->EndTextBuild();
        warning_->hide();
        QApplication::restoreOverrideCursor();
        UpdateStatusBar();
    });
    ReportText text(editor_->RtfText(), font_.Font);
    text.Clear();
    ReportProgress progress{
        .Show = [this](const std::string& shown) { ShowProgress(shown); },
        .ProcessMessages = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
    };
    build(text, progress);
    editor_->SetModified(false);
}

bool ReportWindow::PrintCMDClick() {
    if (!HasReport()) {
        Say("generate report first");
        return false;
    }
    if (services_.printer == nullptr) return false;
    platform::PrinterDevice& printer = *services_.printer;
    if (!platform::PrinterReady(services_.dialogs, printer)) return false;
    editor_->Reformat();
    richtext::TRtPrintDialog dialog(printer, editor_->PrinterEngine().PrintedPageCount(), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    const richtext::PrintChoices choices = dialog.Choices();
    if (choices.printer != printer.Name()) printer.SelectPrinter(choices.printer);
    richtext::TRtPrinterEngine& engine = editor_->PrinterEngine();
    richtext::ApplyPrintChoices(choices, engine);
    platform::Finally reset([&engine] { richtext::ApplyPrintChoices({}, engine); });
    try {
        editor_->Print(printer);
    } catch (const platform::PrinterIoError& e) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok,
             std::string("The report could not be printed: ") + e.what()});
        return false;
    }
    return true;
}

bool ReportWindow::PrintReverseClick() {
    // The pages as the printer gets them, which the view's may not match.
    const int pages = editor_->PrinterEngine().PrintedPageCount();
    if (pages < 2 || services_.printer == nullptr) return false;
    if (!platform::PrinterReady(services_.dialogs, *services_.printer)) return false;
    try {
        for (int page = pages; page >= 1; --page)
            editor_->PrintPages(*services_.printer, page, page);
    } catch (const platform::PrinterIoError& e) {
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok,
             std::string("The report could not be printed: ") + e.what()});
        return false;
    }
    return true;
}

void ReportWindow::SaveReportClick() {
    if (!HasReport()) {
        Say("generate report first");
        return;
    }
    platform::FileRequest request;
    request.save = true;
    request.title = "Save Report As";
    request.filter = "Rich Text Files (*.rtf)|*.rtf|";
    const auto chosen = services_.dialogs.ChooseFile(request);
    if (!chosen) return;
    std::ofstream out(*chosen, std::ios::binary | std::ios::trunc);
    editor_->SaveToStream(out);
    out.flush();
    if (!out) Say("Couldn't save: " + *chosen);
}

bool ReportWindow::ChooseFont() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, ToQFont(font_), this);
    if (!ok) return false;
    font_ = FromQFont(chosen, font_.Font.Color);
    return true;
}

void ReportWindow::UpdateStatusBar() {
    pageItem_->setText(
        QString("Page: %1 of %2").arg(editor_->GetCaretPage() + 1).arg(editor_->GetPageCount()));
    lineItem_->setText(QString("Line: %1").arg(editor_->GetCaretLine()));
    dateItem_->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void ReportWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

void ReportWindow::AddCharacterSetItem() {
    if (services_.selectCharacterSet)
        formatMenu_->addAction("Select Character Set", this, [this] { SelectCharacterSetClick(); });
}

void ReportWindow::AddPageSetupItem() {
    if (services_.pageSetup)
        formatMenu_->addAction("&Page Setup", this, [this] { PageSetupClick(); });
}

void ReportWindow::FindClick() {
    editor_->FindDialog();
}

void ReportWindow::ReplaceClick() {
    editor_->ReplaceDialog();
}

void ReportWindow::PageSetupClick() {
    if (!services_.pageSetup) return;
    if (services_.pageSetup(*editor_, this)) UpdateStatusBar();
    editor_->setFocus();
}

void ReportWindow::TagCharacterSet() {
    if (!services_.characterSet) return;
    const uint8_t font = editor_->GetCurrentAttr().FontNr;
    if (font < richtext::kFontTableFull)
        editor_->RtfText().Header().SetFontCharset(font, services_.characterSet());
}

void ReportWindow::SelectCharacterSetClick() {
    if (!services_.selectCharacterSet) return;
    services_.selectCharacterSet(this);
    TagCharacterSet();
    editor_->Reformat();
    editor_->update();
}

void ReportWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TagCharacterSet();
    UpdateStatusBar();
    editor_->setFocus();
}

}  // namespace lks::reports
