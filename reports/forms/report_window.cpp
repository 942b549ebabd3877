/*
 * Runs a dialog around one rich-text editor, which holds the report and is also what printing and
 * saving read from. A derived window passes Build a function that writes into a ReportText. The
 * result then stays in the editor, where the user can change it through the menus and the format
 * panel. The optional callbacks in services_ decide which menu items and character-set steps
 * exist, and the code tests them before use. The status bar is refreshed after a build, on editor
 * changes and when the window is shown.
 */
#include "reports/forms/report_window.h"

#include <QApplication>
#include <QColor>
#include <QDate>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "letters/editor_frame.h"
#include "platform/atomic_file.h"
#include "platform/printer_device.h"
#include "platform/qt/form_gradient.h"
#include "platform/qt/help_request.h"
#include "platform/scope_guard.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/print_dialog.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/ruler.h"

namespace lks::reports {

namespace {

// The colour is not carried over, because a QFont has none; FromQFont takes it as a separate
// argument for the same reason.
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
    // Qt reports a point size of -1 for a font whose size was set in pixels, so such a font
    // becomes 8 points instead of passing on a negative size.
    font.Font.Size = q.pointSize() > 0 ? q.pointSize() : 8;
    font.Font.Bold = q.bold();
    font.Font.Italic = q.italic();
    font.Font.Underline = q.underline();
    font.Font.StrikeOut = q.strikeOut();
    font.Font.Color = color;
    return font;
}

letters::EditorFrameSetup EditorSetup() {
    letters::EditorFrameSetup setup;
    setup.editorName = "RtRichText1";
    return setup;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// services_ must come before frame_, which uses its dialogs, and frame_ before editor_, which
// points into it.
ReportWindow::ReportWindow(ReportWindowServices services, const char* name, const char* caption,
                           const char* banner, QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      menus_(new QMenuBar(this)),
      buttons_(new QHBoxLayout),
      layout_(new QVBoxLayout(this)),
      frame_(new letters::EditorFrame(*this, services_.dialogs, EditorSetup())),
      editor_(&frame_->Editor()),
      warning_(new QLabel(this)),
      pageItem_(new QLabel(this)),
      lineItem_(new QLabel(this)),
      dateItem_(new QLabel(this)) {
    setObjectName(name);
    setWindowTitle(caption);
    layout_->setMenuBar(menus_);
    fileMenu_ = menus_->addMenu("&File");
    QAction* print = fileMenu_->addAction("&Print", this, [this] { PrintCMDClick(); });
    QAction* reverse = fileMenu_->addAction("Print Pages in &Reverse Order", this,
                                            [this] { PrintReverseClick(); });
    QAction* save = fileMenu_->addAction("&Save Report", this, [this] { SaveReportClick(); });
    fileMenu_->addSeparator();
    fileMenu_->addAction("E&xit", this, &QDialog::reject);
    // The items are enabled afresh each time the menu opens, since the text can change between two
    // openings through a build or through typing. Reverse printing depends on the view's page
    // count here, while PrintReverseClick counts the printed pages again for itself.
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
    layout_->addLayout(buttons_);
    warning_->setObjectName("pnlWarning");
    warning_->setStyleSheet("background: yellow; color: black; padding: 4px");
    warning_->hide();
    layout_->addWidget(warning_);
    // The format panel for editing the report by hand, the letter window's: alignment, styles,
    // bullets and numbering, font name, size, text and background colour, and the zoom.
    frame_->AddTools(
        letters::EditorPanel::Format,
        {"RTI_LEFT", "RTI_CENTER", "RTI_JUSTIFIED", "RTI_RIGHT", "RTI_SUB", "RTI_ITALIC",
         "RTI_BOLD", "RTI_UNDER", "RTI_STRIKEOUT", "RTI_SUPER", "RTI_BULLETS", "RTI_NUMBERS",
         "cmboFontName", "cmboFontSize", "cmboFontColor", "cmboFontBkColor", "cmboZoom"});
    frame_->LayOut(*layout_);
    // A report has no ruler.
    frame_->Ruler().hide();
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
    // Typing can bring in a font that has no character set yet, so each change tags the font at
    // the caret as well as refreshing the page and line.
    editor_->SetOnChange([this] {
        TagCharacterSet();
        UpdateStatusBar();
    });
    // Without the callback the window keeps the defaults of NamedReportFont, with Arial as the
    // face.
    if (services_.loadFont) font_ = services_.loadFont();
    resize(900, 640);
}

ReportWindow::~ReportWindow() = default;

// Text of zero or one character counts as no report, so an editor holding just a single line break
// offers nothing to print or save.
bool ReportWindow::HasReport() const {
    return editor_->GetPlainText().size() > 1;
}

void ReportWindow::Say(const std::string& text) {
    services_.dialogs.ShowMessage(
        {platform::MessageKind::Information, platform::Buttons::Ok, text});
}

// Only Yes gives true; closing the question in some other way counts as a refusal.
bool ReportWindow::Ask(platform::MessageKind kind, const std::string& text,
                       const std::string& title) {
    return services_.dialogs.ShowMessage({kind, platform::Buttons::YesNo, text, title}) ==
           platform::DialogResult::Yes;
}

void ReportWindow::ShowProgress(const std::string& text) {
    warning_->setText(QString::fromStdString(text));
    warning_->show();
}

// Replaces the editor's text with what the callback writes. The font is read once, when the
// ReportText is made, so a font chosen later shows only in the next build. An exception from the
// callback passes on to the caller after the guard has run.
void ReportWindow::Build(const std::function<void(ReportText&, const ReportProgress&)>& build) {
    ShowProgress("Searching...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    editor_->BeginTextBuild();
    // The guard also runs when the callback throws; otherwise the editor would stay inside its
    // text build, and the wait cursor and the progress panel would remain. Each setOverrideCursor
    // needs exactly one restoreOverrideCursor, because Qt keeps these cursors on a stack.
    platform::Finally end([this] {
        editor_->SetCaretPos(0);
        editor_->EndTextBuild();
        warning_->hide();
        QApplication::restoreOverrideCursor();
        UpdateStatusBar();
    });
    ReportText text(editor_->RtfText(), font_.Font);
    text.Clear();
    // User input is held back while events are processed, so the progress panel can repaint but a
    // click or key cannot start a second build or close the window in the middle of this one. Qt
    // delivers the held input later.
    ReportProgress progress{
        .Show = [this](const std::string& shown) { ShowProgress(shown); },
        .ProcessMessages = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
    };
    build(text, progress);
    // Freshly built text counts as unmodified, so the modified flag afterwards tells of edits by
    // hand. The line is not reached when the callback throws.
    editor_->SetModified(false);
}

// Answers false for a missing report, no printer, a printer that is not ready, a cancelled dialog
// or a printer error. Only the first and the last show a message from here.
bool ReportWindow::PrintCMDClick() {
    if (!HasReport()) {
        Say("generate report first");
        return false;
    }
    if (services_.printer == nullptr) return false;
    platform::PrinterDevice& printer = *services_.printer;
    if (!platform::PrinterReady(services_.dialogs, printer)) return false;
    // The layout is brought up to date first, because the dialog is given the printed page count.
    editor_->Reformat();
    richtext::TRtPrintDialog dialog(printer, editor_->PrinterEngine().PrintedPageCount(), this);
    if (dialog.exec() != QDialog::Accepted) return false;
    const richtext::PrintChoices choices = dialog.Choices();
    if (choices.printer != printer.Name()) printer.SelectPrinter(choices.printer);
    richtext::TRtPrinterEngine& engine = editor_->PrinterEngine();
    richtext::ApplyPrintChoices(choices, engine);
    // The choices are for this one job. The guard puts default choices back on the engine on
    // success and on failure alike, so a page range does not carry over to the next print. A
    // printer selected above stays selected.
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

// With fewer than two printed pages it returns false without a message.
bool ReportWindow::PrintReverseClick() {
    // The pages as the printer gets them, which the view's may not match.
    const int pages = editor_->PrinterEngine().PrintedPageCount();
    if (pages < 2 || services_.printer == nullptr) return false;
    if (!platform::PrinterReady(services_.dialogs, *services_.printer)) return false;
    try {
        // Three pages go out as the ranges 3 to 3, 2 to 2 and 1 to 1. An error ends the loop, and
        // the pages sent before it are not taken back.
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
    // A name typed without an extension gets the rich-text one, so the report opens again
    // as the document it is.
    std::filesystem::path file(*chosen);
    if (!file.has_extension()) file += ".rtf";
    // The question comes after the extension is added, so it concerns the file that will really be
    // written: "sales" is checked as "sales.rtf", while "sales.txt" keeps its name.
    if (!platform::MayReplaceFile(services_.dialogs, file)) return;
    // The whole RTF is made in memory before the file is touched, so the write gets a complete
    // document.
    std::ostringstream out;
    editor_->SaveToStream(out);
    try {
        platform::WriteFileAtomically(file, std::move(out).str());
    } catch (const platform::FileWriteError&) {
        Say("Couldn't save: " + file.string());
    }
}

// Changes only font_. Text already in the editor keeps its look, and storing the font in the
// settings is left to the caller.
bool ReportWindow::ChooseFont() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, ToQFont(font_), this);
    if (!ok) return false;
    font_ = FromQFont(chosen, font_.Font.Color);
    return true;
}

void ReportWindow::UpdateStatusBar() {
    // The caret's page counts from zero, so a caret on page 0 of 3 reads "Page: 1 of 3". The line
    // number is shown as the editor gives it.
    pageItem_->setText(
        QString("Page: %1 of %2").arg(editor_->GetCaretPage() + 1).arg(editor_->GetPageCount()));
    lineItem_->setText(QString("Line: %1").arg(editor_->GetCaretLine()));
    dateItem_->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void ReportWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

// Items are appended to the Format menu, so the order in which a derived window calls this and
// AddPageSetupItem is the order the user sees.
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
    // Only a changed page needs new figures in the status bar; the focus returns to the editor
    // either way.
    if (services_.pageSetup(*editor_, this)) UpdateStatusBar();
    editor_->setFocus();
}

void ReportWindow::TagCharacterSet() {
    if (!services_.characterSet) return;
    const uint8_t font = editor_->GetCurrentAttr().FontNr;
    // Font numbers from kFontTableFull upwards are left alone, so the header is changed only for
    // numbers below that limit.
    if (font < richtext::kFontTableFull)
        editor_->RtfText().Header().SetFontCharset(font, services_.characterSet());
}

void ReportWindow::SelectCharacterSetClick() {
    if (!services_.selectCharacterSet) return;
    services_.selectCharacterSet(this);
    // The chooser returns no answer, so the tag is set after a cancel too, with whatever set is
    // then in force. The text is laid out again before it is repainted, so that the view shows the
    // newly tagged font.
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
