/*
 * Runs the letter window: it joins an editor, its rulers, tool bars and status bar to the
 * settings, the menus and the files on disk. Menu commands enter through RunCommand and lead to
 * the editor, the frame's dialogs or the file methods here. Roads that replace the letter ask
 * SaveFirst, and loading ends in LoadFile, saving in WriteFile. The file name, the modified state
 * and the status items are shared by these roads, so the name has to be set before SetModified,
 * which displays it. The constructor builds the widgets before it connects events and loads the
 * first document.
 */
#include "letters/memo_form.h"

#include <QAction>
#include <QCursor>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTime>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "letters/editor_frame.h"
#include "letters/file_insertion.h"
#include "letters/select_template_form.h"
#include "letters/spell_check_form.h"
#include "letters/template_files.h"
#include "letters/thesaurus_form.h"
#include "platform/dialogs.h"
#include "platform/path_text.h"
#include "platform/scope_guard.h"
#include "richtext/document/document_reader.h"
#include "richtext/document/engine_messages.h"
#include "richtext/document/mail_merge.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/text_object.h"
#include "richtext/document/text_writer.h"
#include "richtext/editor/deferred_spell_dictionary.h"
#include "richtext/editor/object_env.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/ruler.h"
#include "richtext/editor/qt/status_bar.h"
#include "richtext/editor/qt/tool_panel.h"
#include "richtext/editor/spell_dictionary.h"

namespace lks::letters {

namespace fs = std::filesystem;

namespace {

// Whether the file reads as an RTF document.
bool IsRtfFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return richtext::SniffFormat(in) == richtext::SniffedFormat::Rtf;
}

// The trailing spaces set the file text apart, as SetCaption joins the two directly.
constexpr const char* kCaption = "Wrenfield for Windows 95 and NT          ";
constexpr int kCaptionPathLength = 40;
// The form feed character, which the page break command types into the letter like other text.
constexpr char16_t kPageBreakChar = 12;

QString QText(const std::string& text) {
    return QString::fromStdString(text);
}

std::string FileNameOnly(const std::string& file) {
    return QFileInfo(QText(file)).fileName().toStdString();
}

std::string WithExtension(const std::string& file, const char* extension) {
    // An empty name stays empty. Otherwise replace_extension would turn it into a bare ".rtf", and
    // Save As would propose that for an un-named letter.
    if (file.empty()) return {};
    return fs::path(file).replace_extension(extension).string();
}

// Keeps the dot and raises the case, so "Letter.txt" gives ".TXT" and callers can compare without
// regard to case. A name without an extension gives an empty text.
std::string UpperExtension(const std::string& file) {
    return QString::fromStdString(fs::path(file).extension().string()).toUpper().toStdString();
}

// The document window's status items: page, line, column, changed mark, insert mode and
// file name.
const std::vector<std::string> kStatusLines = {"50stPage=",
                                               "50stLine=",
                                               "50stNum=",
                                               "100stChanged=stChanged",
                                               "100stInsert=stInsert",
                                               "100stFileName=stFileName"};

}  // namespace

// The order of the steps matters: the frame supplies the editor, ruler and status bar, the tool
// panels come next, and only then are the methods called that show or hide them. The start-up
// document is loaded near the end, when the events, the default font and the recent list are in
// place.
TMemoForm::TMemoForm(MemoFormServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName("MemoForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    EditorFrameSetup setup;
    setup.editorName = "RtRichText1";
    // Units of 1 in the page settings stand for centimetres.
    setup.centimetres = services_.settings.PaperMargins().MeasurementUnits == 1;
    setup.statusItems = kStatusLines;
    setup.pictureFolder = services_.settings.LogosDir();
    frame_ = new EditorFrame(*this, services_.dialogs, setup);
    // The frame's dialogs run through RunModal too, so a runner set on this window also covers
    // them.
    frame_->SetModalRunner([this](QDialog& dialog) { return RunModal(dialog); });
    frame_->SetOnChanged([this] { SetModified(1); });
    richText_ = &frame_->Editor();
    // Both pointers name the same editor, one by its full type and one by its base type.
    editor_ = richText_;
    // The letter window gives the keyboard to its letter.
    setFocusProxy(richText_);
    ruler_ = &frame_->Ruler();
    statusBar_ = frame_->StatusBar();
    BuildToolPanels();
    ApplyToolColors();
    SetFlatButtons(services_.settings.FlatToolButtons());
    editor_->SetWordWrap(services_.settings.WrapTextToWindow());
    frame_->LayOut(*layout);
    ApplyViewMode(services_.settings.DocumentViewMode());
    fileNamePopup_ = new QMenu(this);
    fileNamePopup_->setObjectName("PopupFName");
    fileNamePopup_->addAction(QString())->setObjectName("FnameItem");
    statusBar_->SetOnSelection([this](QWidget&, int, richtext::TRtStatusItemCont kind,
                                      const std::string&, int x, int, int, Qt::MouseButton&,
                                      Qt::KeyboardModifiers&) {
        if (kind != richtext::TRtStatusItemCont::stFileName || lastFileName_.empty()) return;
        // A single "&" in a menu text marks the shortcut letter and is not drawn, so it is
        // doubled: "R&D.rtf" is set as "R&&D.rtf".
        fileNamePopup_->actions().front()->setText(QText(lastFileName_).replace('&', "&&"));
        fileNamePopup_->popup(statusBar_->mapToGlobal(QPoint(x, 0)));
    });
    // Shows or hides the bars by the menu and the settings without writing the settings back.
    ApplyToolVisibility(false);

    editor_->SetOnChange([this] {
        // The editor's own state is compared with the one last shown, so the status items are not
        // rewritten for each change of an already modified letter.
        if (editor_->Modified() != (shownModified_ != 0)) SetModified(1);
        RefreshStatusLine();
    });
    editor_->SetOnYPosChanged([this] { RefreshStatusLine(); });
    editor_->SetOnXPosChanged([this] { RefreshStatusLine(); });
    // The gap between two pages names the page that ends there.
    editor_->RtfText().View().ShowPageNRinGap = true;
    editor_->RtfText().Notify().OnGetPageGapText = [](int page, std::u16string& text) {
        text = u" end of Page " + QString::number(page).toStdU16String();
    };
    editor_->SetHyperLinkEvent([this](const std::u16string&, const std::u16string& target,
                                      int32_t) { FollowHyperlink(target); });
    // Text from elsewhere makes the document one the program did not write.
    editor_->SetOnBeforePasteEvent(
        [this](bool&, richtext::TParagraph*) { programDocument_ = false; });
    // A document that shows a picture kept in a file beside it reads it only when allowed.
    editor_->SetOnLoadLinkedData([this](const QString& path) {
        return services_.dialogs.ShowMessage(
                   {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                    "This document shows the picture in the file " + path.toStdString() +
                        ".\r\nDo you want to load it?"}) == platform::DialogResult::Yes;
    });
    // While no merge record is set, a field is answered as having an empty value. The pointer is
    // tested at the time of the request, so a record set later is used without connecting again.
    editor_->RtfText().SetOnMailMergeGetText(
        [this](const std::string&, richtext::TRtMMInsertTextContents& request) {
            if (mergeRecord_ != nullptr)
                AnswerMergeRequest(*mergeRecord_, request);
            else
                request.Options |= richtext::mmValueEmpty;
        });

    richText_->SetOnCharacterAttrChange(
        [this](richtext::TRtCustomRichText&, richtext::TRtSetModeControl&) {
            ApplyInternationalCharSet();
        });

    editor_->RtfText().Events().OnUNDOKindChanged = [this](int kind) { ShowUndoKind(kind); };
    SetUpPrintingAndFields();
    // The letter's own font, until the start-up font or a document gives another.
    const FontSettingsRecord letterFont{.Name = "Arial", .Size = 10};
    // The default font goes in before Clear, since a cleared text is written in it.
    // ApplyFontSettings then gives the same font to the insert attribute, which is what typing
    // uses.
    SetDefaultFontFromRecord(*editor_, letterFont);
    editor_->Clear();
    ApplyFontSettings(*editor_, letterFont);
    // An empty letter starts with nothing to undo.
    editor_->RtfText().FreeUndoSteps();
    ShowUndoKind(editor_->RtfText().GetUndoKind());
    SetModified(0);
    SetCaption("Un-named File");
    // The list is read before a document is loaded, because loading adds its file to the list and
    // the menu.
    recent_.Load(RecentListFile());
    RefreshRecentMenu();
    LoadStartupDocument();
    RefreshStatusLine();
}

bool TMemoForm::SetPopupObjectPosition(uint8_t mode, uint8_t wrap) {
    return frame_->SetPopupObjectPosition(mode, wrap);
}

QMenu& TMemoForm::GraphicPopup() {
    return frame_->GraphicPopup();
}

TMemoForm::~TMemoForm() {
    // An exception that left a destructor would end the program, so failures stop here. Writing
    // the list also matters for the next start: LoadStartupDocument takes the absence of that file
    // as a sign of the very first run.
    try {
        recent_.Save(RecentListFile());
        services_.settings.SaveEditorDir();
    } catch (const std::exception&) {
        // Closing goes on; the list and the folder are kept from the last run.
    }
}

fs::path TMemoForm::RecentListFile() const {
    return fs::path(services_.settings.ProgramDir()) / kRecentFileName;
}

QString TMemoForm::Text() const {
    return QString::fromStdU16String(editor_->GetPlainText());
}

// Writes the letter as text through the text writer, without the characters its two flags leave
// out. If the writer fails, the editor's plain text is used instead, so a caller gets a text
// either way.
QString TMemoForm::EmailText() const {
    richtext::TRtTextWriter writer;
    writer.SetSource(&editor_->RtfText());
    writer.SetFlags(richtext::kWriterOmitNul | richtext::kWriterHideInsertPoints);
    std::ostringstream out;
    if (writer.Execute(out) != richtext::kWriteOk) return Text();
    QString text = QString::fromStdString(out.str());
    // The writer's line ends are reduced to a single line feed.
    text.replace("\r\n", "\n");
    return text;
}

std::string TMemoForm::RichText() const {
    std::ostringstream rtf;
    editor_->SaveToStream(rtf);
    return rtf.str();
}

// Asks the editor itself and not shownModified_, which records what the status bar last displayed.
bool TMemoForm::IsModified() const {
    return editor_->Modified();
}

// The result tells whether the command was taken up, not whether it succeeded: a cancelled Save
// still gives true. False means that the command is unknown here or that a service it needs, such
// as the printer or the help, is absent.
bool TMemoForm::RunCommand(DocumentCommand command, int argument) {
    using enum DocumentCommand;
    switch (command) {
        case NewCMDClick:
            // Inside this function the enumerator of the same name hides the method, so the call
            // has to go through this.
            this->NewCMDClick();
            return true;
        case OpenCMDClick:
            this->OpenCMDClick();
            return true;
        case MRUitemClick:
            this->MRUitemClick(argument);
            return true;
        case Save1Click:
            this->Save1Click();
            return true;
        case OpenFromTemplate1Click:
            this->OpenFromTemplate1Click();
            return true;
        case SaveasTemplate1Click:
            this->SaveasTemplate1Click();
            return true;
        case SaveAsClick:
            this->SaveAsClick();
            return true;
        case PrintCMDClick:
            if (services_.printer == nullptr) return false;
            this->PrintCMDClick();
            return true;
        case SpellCMDClick:
            this->SpellCMDClick();
            return true;
        case ThesaurusItem1Click:
            RunThesaurus(*editor_);
            return true;
        case SpellCheckHelp1Click:
            if (!services_.showHelp) return false;
            services_.showHelp(kSpellCheckHelpContext);
            return true;
        case Cut1Click:
            editor_->CutToClipboard();
            return true;
        case Copy1Click:
            editor_->CopyToClipboard();
            return true;
        case Paste1Click:
            editor_->PasteFromClipboard();
            return true;
        case ZoomMenuClick:
            // A zoom of 0 or less changes nothing, but the keyboard still goes back to the letter.
            if (argument > 0) SetZoom(argument);
            editor_->setFocus();
            return true;
        case ShortDate1Click:
            TypeText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
            return true;
        case LongDate1Click:
            TypeText(QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat));
            return true;
        case InsertTime1Click:
            TypeText(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat));
            return true;
        case PageBreak1Click:
            TypeText(QString(QChar(kPageBreakChar)));
            return true;
        case Find1Click:
            frame_->FindDialog();
            return true;
        case Replace1Click:
            frame_->ReplaceDialog();
            return true;
        case ChangeFontDialog1Click:
            frame_->FontDialog();
            return true;
        case Goto1Click:
            this->Goto1Click();
            return true;
        case PrintPreview1Click:
            this->PrintPreview1Click();
            return true;
        case Symbol1Click:
            frame_->SymbolDialog();
            return true;
        case BulletsandNumbers1Click:
            frame_->BulletDialog();
            return true;
        case TabStops1Click:
            frame_->TabDialog();
            return true;
        case CreateTable1Click:
            frame_->TableDialog();
            return true;
        // The four commands share one road: ApplyToolVisibility reads the check marks of the menu
        // items, so these must already show the new state when the command arrives.
        case MainToolBar1Click:
        case FormatToolBar1Click:
        case Ruler1Click:
        case StatusBarItemClick:
            ApplyToolVisibility(true);
            return true;
        case PageSetup1Click:
            if (frame_->PageSetupDialog(services_.printer, services_.printerSetup))
                RefreshStatusLine();
            return true;
        case ParagraphIndentation1Click:
            frame_->ParagraphDialog();
            return true;
        case ParagraphBorders1Click:
            frame_->BordersDialog();
            return true;
        case Undo1Click:
            editor_->Undo();
            return true;
        case SelectAll1Click:
            editor_->SelectAll();
            return true;
        case NormalView1Click:
        case NormalwPageBreaks1Click:
        case LayoutView1Click:
        case View1Click:
        case ShowFormattingSymbols1Click:
            return RunViewCommand(command);
        case Picture1Click:
            this->Picture1Click();
            return true;
        case FileatCursorPosition1Click:
            this->FileatCursorPosition1Click();
            return true;
        case PrinterDialog1Click:
            if (!services_.printerSetup || services_.printer == nullptr) return false;
            services_.printerSetup(*services_.printer, this);
            return true;
        default:
            return false;
    }
}

void TMemoForm::InsertFileAtCursor(const std::string& file) {
    // As with a paste, text from another file means the letter no longer counts as one of the
    // program's own documents.
    programDocument_ = false;
    InsertFileAtCaret(*editor_, file);
}

void TMemoForm::TypeText(const QString& text) {
    editor_->InputString(text.toStdU16String());
    editor_->setFocus();
}

// ------------------------------------------------------------------ the File menu's roads

void TMemoForm::HoldDocument(bool held) {
    // While the letter is held, both tool bars are off and DocumentMayBeReplaced refuses to let
    // another document take its place. The calls come in pairs: true when the work begins, false
    // when it ends.
    documentHeld_ = held;
    mainTool_->setEnabled(!held);
    formatTool_->setEnabled(!held);
    if (held) return;
    // Back on, the buttons show what the letter allows now: undo, cut, copy, paste.
    ShowUndoKind(editor_->RtfText().GetUndoKind());
    richText_->UpdateAttrDisplay();
}

bool TMemoForm::DocumentMayBeReplaced() {
    if (!documentHeld_) return true;
    services_.dialogs.ShowMessage(
        {platform::MessageKind::Warning, platform::Buttons::Ok,
         "Larkspur is still printing the letter to the addresses. Open or start another "
         "document once that has finished."});
    return false;
}

// True means that the caller may go on to replace the letter. That is so when nothing was changed,
// when the changes were saved, or when the user chose to go on without saving. The parameter picks
// the kind of save: Save As with its questions, or a plain Save.
bool TMemoForm::SaveFirst(bool throughSaveAs) {
    // Every road that puts another document in this one's place asks here first.
    if (!DocumentMayBeReplaced()) return false;
    if (!IsModified()) return true;
    switch (services_.askSaveFirst(QText(FileNameOnly(lastFileName_)), true)) {
        case 1:
            // The result of the save is passed on, so a save that was cancelled or failed also
            // stops the replacement and the letter stays.
            return throughSaveAs ? SaveAsClick() : Save1Click();
        case 2:
            return true;
        default:  // Cancel, or the question closed
            return false;
    }
}

// The letter is emptied first and then given the start-up font, character set and stored page. The
// file name is cleared before SetModified, which shows it in the status bar, and the modified
// state is reset after the steps that alter the document.
bool TMemoForm::NewCMDClick() {
    if (!SaveFirst(true)) return false;
    editor_->Clear();
    ApplyStartupFont();
    ApplyInternationalCharSet();
    ApplyStoredPageSettings();
    lastFileName_.clear();
    programDocument_ = false;
    SetCaption("Un-named File");
    SetModified(0);
    editor_->Reformat();
    RefreshStatusLine();
    return true;
}

bool TMemoForm::OpenCMDClick() {
    if (!SaveFirst(false)) return false;
    std::string folder = EditorFolder();
    platform::FileRequest request;
    request.title = "Select a file to open";
    request.folder = folder;
    request.filter = "Documents *.rtf|*.rtf|Text Files *.txt|*.txt|All files *.*|*.*|";
    request.file_name = (fs::path(folder) / "*.rtf").string();
    const std::optional<std::string> chosen = services_.dialogs.ChooseFile(request);
    if (!chosen) return false;
    // The folder is remembered as soon as a file is chosen, so the next chooser opens there even
    // if this file cannot be read.
    RememberFolderOf(*chosen);
    return LoadDocumentFile(*chosen);
}

// Opens a file named by the caller. Unlike the open command it shows the bare file name in the
// caption and leaves the remembered folder alone.
void TMemoForm::OpenDocument(const std::string& file) {
    if (!SaveFirst(false)) return;
    if (LoadFile(file)) SetCaption(QText(FileNameOnly(file)));
}

// Does not ask about unsaved changes, so a caller has to do that first, as OpenCMDClick does. It
// does refuse while the letter is held for printing.
bool TMemoForm::LoadDocumentFile(const std::string& file) {
    if (!DocumentMayBeReplaced() || !LoadFile(file)) return false;
    SetCaption(QText(platform::ShortenPathText(file, kCaptionPathLength)));
    return true;
}

bool TMemoForm::MRUitemClick(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= recent_.Entries().size()) return false;
    // The name is copied because the next steps alter the list: SaveFirst may add the file it
    // saves, and LoadFile adds the one it opens. After that the index could stand for another
    // file.
    const std::string file = recent_.Entries()[static_cast<std::size_t>(index)];
    if (!SaveFirst(true)) return false;
    if (!LoadFile(file)) return false;
    RememberFolderOf(file);
    SetCaption(QText(platform::ShortenPathText(file, kCaptionPathLength)));
    return true;
}

// The common road for loading. On failure it tells the user and returns false with the name,
// caption and recent list untouched; on success it brings the window's state in line with the new
// document. The caption is left to the callers, which show the path in different ways.
bool TMemoForm::LoadFile(const std::string& file) {
    std::string failure;
    try {
        // Text without a font of its own (a plain-text file) comes in the start-up font; an
        // RTF file names its own.
        if (!IsRtfFile(file)) SetDefaultFontFromRecord(*editor_, StartupFont());
        // Read into a spare text first: a file that fails leaves the document as it is.
        richText_->LoadFromFile(file);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) {
        ShowError("The document " + file + " could not be opened: " + failure);
        return false;
    }
    // From here on the load has succeeded. The name is stored first because SetModified below
    // displays it.
    lastFileName_ = file;
    programDocument_ = letters::IsProgramDocument(file, services_.settings.ProgramDir());
    // The folder has to be known before the linked objects are loaded, since they are kept in
    // files beside the document.
    editor_->SetLinkedDataFolder(QFileInfo(QString::fromStdString(file)).absolutePath());
    editor_->LoadLinkedObjects();
    editor_->SetCaretPos(0);
    ApplyInternationalCharSet();
    // Comes after the linked objects and the character set, so that preparing the document does
    // not leave it marked as changed.
    SetModified(0);
    editor_->Reformat();
    editor_->update();
    AddRecentFile(file);
    RefreshStatusLine();
    // Save will not write over a file read only in part: the user learns why now.
    if (const richtext::ReadStatus& read = richText_->RtfText().LastReadStatus(); read.Partial)
        services_.dialogs.ShowMessage(
            {platform::MessageKind::Warning, platform::Buttons::Ok,
             file + " could be read only in part (" + read.Reason +
                 "): what follows is not shown. The file is kept as it is; to keep your "
                 "changes, save the letter under another name with File, Save As."});
    return true;
}

// ------------------------------------------------------------------ templates

bool TMemoForm::OpenFromTemplate1Click() {
    TSelectTemplateForm chooser(services_.settings.TemplateDir(), services_.dialogs,
                                services_.shellDialogs, this);
    // How the dialog was closed is not looked at; an empty file name stands for no choice.
    RunModal(chooser);
    const std::string file = chooser.FileName();
    if (file.empty() || !fs::is_regular_file(file)) return false;
    // Asked only after a template is chosen, so leaving the chooser costs the user no question
    // about the present letter.
    if (!SaveFirst(true)) return false;
    if (!LoadFile(file)) return false;
    if (chooser.UseAsNew()) {
        // Without a name, Save turns into Save As, which keeps a letter started from a template
        // from being written over the template itself.
        lastFileName_.clear();
        SetCaption("Un-named File");
    } else {
        SetCaption(QText(platform::ShortenPathText(file, kCaptionPathLength)));
    }
    // The letter counts as changed from the start, so closing or replacing it asks about saving.
    // The call also shows the name that was just kept or cleared.
    SetModified(1);
    editor_->SetCaretPos(0);
    editor_->Reformat();
    return true;
}

// Writes a copy into the template folder. The letter keeps its own file name and modified state,
// so a later Save still goes to its former file.
bool TMemoForm::SaveasTemplate1Click() {
    QString entered;
    if (!services_.shellDialogs.AskName("Enter a name for the new template", entered)) return false;
    const std::string name = entered.toStdString();
    if (!CheckDescriptionName(services_.dialogs, name)) return false;
    const fs::path folder(services_.settings.TemplateDir());
    const std::string file = DescriptionFile(folder, name, kTemplateExtension).string();
    if (fs::exists(file) && !ConfirmOverwrite(services_.dialogs, name)) return false;
    std::error_code error;
    // The form with an error code does not throw. If the folder cannot be made, the write below
    // fails and reports it to the user.
    fs::create_directories(folder, error);
    if (!WriteFile(file, "RTF")) return false;
    services_.dialogs.ShowMessage(
        {platform::MessageKind::Plain, platform::Buttons::Ok, file + " saved"});
    return true;
}

int TMemoForm::RunModal(QDialog& dialog) {
    // A runner set on the window takes the place of exec and supplies the dialog's result, which
    // lets dialogs be answered without a user.
    return modalRunner_ ? modalRunner_(dialog) : dialog.exec();
}

// Picks the first document from three cases. Without a recent list this is the first run, and the
// start-up document in the program folder is used if it is there. With a list, the last file is
// used if the settings ask for it and it still exists. Otherwise the letter starts empty.
void TMemoForm::LoadStartupDocument() {
    const ProgramSettings& settings = services_.settings;
    std::string file;
    if (!fs::exists(RecentListFile())) {
        const fs::path startup = fs::path(settings.ProgramDir()) / kStartupDocument;
        if (fs::is_regular_file(startup)) file = startup.string();
    } else if (const std::string last = settings.LastFileName();
               settings.LoadLastDocument() && !last.empty() && fs::is_regular_file(last)) {
        file = last;
    }
    if (!file.empty()) {
        // If the file cannot be read, LoadFile has told the user, and the empty letter made by the
        // constructor remains.
        if (LoadFile(file)) SetCaption(QText(platform::ShortenPathText(file, kCaptionPathLength)));
        return;
    }
    // A start with the recent list but no document: an empty letter on the stored page. (The
    // very first start, before any list, keeps the editor's own page.)
    if (!fs::exists(RecentListFile())) return;
    ApplyStartupFont();
    ApplyStoredPageSettings();
    SetModified(0);
}

void TMemoForm::ApplyStoredPageSettings() {
    // Declared outside the try block so that its built-in values survive when reading the settings
    // throws.
    PageSettingsRecord page;
    try {
        page = services_.settings.PaperMargins();
    } catch (const std::exception&) {
        // Unreadable settings: the built-in page.
    }
    ApplyPageSettings(page);
    // A new letter starts with nothing to undo.
    editor_->RtfText().FreeUndoSteps();
    ShowUndoKind(0);
}

// Saves under the present name, or goes to Save As when there is none. A template first asks what
// it should become. The steps then run in a fixed order: confirm, write, and only after a
// successful write take over the name and clear the modified state.
bool TMemoForm::Save1Click() {
    if (lastFileName_.empty()) return SaveAsClick();
    std::string file = lastFileName_;
    if (UpperExtension(file) == ".TPT") {
        const int answer = services_.shellDialogs.AskWithButtons(
            " Do you want to save the file as a Template, or a Document?", " &Template ",
            " &Document ", " &Cancel ");
        // Saved as a document, "Thanks.tpt" becomes "Thanks.RTF", and if its path contains the
        // template folder it moves to the program folder. The answer Template keeps the name as it
        // is, and Cancel or a closed question ends the save.
        if (answer == 2) {
            file = WithExtension(file, ".RTF");
            const std::string templates = services_.settings.TemplateDir();
            if (!templates.empty() && file.find(templates) != std::string::npos)
                file = (fs::path(services_.settings.ProgramDir()) / fs::path(file).filename())
                           .string();
        } else if (answer != 1) {
            return false;
        }
    }
    // Decided from the final name, after a template may have become a document. A ".txt" file is
    // written as plain text, which ConfirmSave warns about.
    const bool plainText = UpperExtension(file) == ".TXT";
    if (!ConfirmSave(file, plainText)) return false;
    if (!WriteFile(file, plainText ? "ANSI" : "AUTO")) return false;
    AfterSave(file, false);
    return true;
}

// Asks for the kind first, because it decides the proposed name, the filter and the extension. The
// result is true only once the file is written; leaving at one of the questions keeps the letter's
// name and state.
bool TMemoForm::SaveAsClick() {
    const int answer = services_.shellDialogs.AskWithButtons(
        " Do you want to save this file as a Document, Text, or a Template?", " &Document ",
        " &Plain Text  ", " &Template ");
    if (answer < 1 || answer > 3) return false;
    // The buttons answer 1, 2 and 3, which become the kinds by subtracting one, so the captions
    // above must stay in the order of SaveKind.
    const auto kind = static_cast<SaveKind>(answer - 1);
    platform::FileRequest request;
    request.save = true;
    request.title = "Enter A Filename";
    request.folder = EditorFolder();
    switch (kind) {
        case SaveKind::Document:
            request.file_name = WithExtension(lastFileName_, ".rtf");
            request.filter = "Documents *.rtf|*.rtf|";
            break;
        case SaveKind::PlainText:
            request.file_name = WithExtension(lastFileName_, ".txt");
            request.filter = "Text Files *.txt|*.txt|";
            break;
        case SaveKind::Template:
            request.file_name = WithExtension(lastFileName_, ".tpt");
            request.filter = "Templates *.tpt|*.tpt|";
            break;
    }
    const std::optional<std::string> chosen = services_.dialogs.ChooseFile(request);
    if (!chosen) return false;
    std::string file;
    switch (kind) {
        case SaveKind::Document:
            // The extension follows the kind and not what was typed, so "letter.doc" saved as a
            // document becomes "letter.rtf".
            file = WithExtension(*chosen, ".rtf");
            break;
        case SaveKind::PlainText:
            file = WithExtension(*chosen, ".txt");
            break;
        case SaveKind::Template:
            // A template keeps only the file name the user chose. The folder is replaced by the
            // template folder, wherever the chooser was pointing.
            file = (fs::path(services_.settings.TemplateDir()) / fs::path(*chosen).filename())
                       .replace_extension(".tpt")
                       .string();
            break;
    }
    const bool plainText = kind == SaveKind::PlainText;
    if (!ConfirmSave(file, plainText)) return false;
    // Asked about the final path, since the extension or the folder may differ from what was
    // chosen. An answer other than Yes, including closing the question, keeps the existing file.
    // The empty third caption hides that button.
    if (fs::exists(file) && services_.shellDialogs.AskWithButtons(
                                QText(file) + " exists. Overwrite?", " &Yes ", " &No ", "") != 1)
        return false;
    if (!WriteFile(file, plainText ? "ANSI" : "AUTO")) return false;
    AfterSave(file, true);
    return true;
}

// True lets the save go on, at once when the setting is off. Otherwise the user is shown the
// target path, with a warning if formatting will be lost.
bool TMemoForm::ConfirmSave(const std::string& file, bool plainText) {
    ProgramSettings& settings = services_.settings;
    if (!settings.ConfirmSavedFile()) return true;
    QString question = "Save File to: " + QText(file) + "?";
    if (plainText) question += "\nFormatting will not be saved.";
    bool alwaysConfirm = true;
    const int answer = services_.shellDialogs.AskWithButtonsAndCheck(question, " &Ok ", "&Cancel",
                                                                     alwaysConfirm, "");
    if (answer != 1) return false;
    // Reached only after Ok, so clearing the box and then cancelling does not switch the question
    // off. Once it is off, later saves skip it.
    if (!alwaysConfirm) {
        settings.SetConfirmSavedFile(false);
        settings.SaveConfirmSavedFile();
    }
    return true;
}

// The format is an option of the text rather than an argument of SaveToFile, so it is set for this
// one write and put back afterwards.
bool TMemoForm::WriteFile(const std::string& file, const char* format) {
    richtext::TextOptions& options = editor_->RtfText().Options();
    const std::string savedFormat = options.TextSaveFormat;
    options.TextSaveFormat = format;
    std::string failure;
    try {
        editor_->RtfText().SaveToFile(file);
        // A failure can come back in two ways, as a result code or as an exception. Both end up in
        // the same text, and a non-empty text means that the write failed.
        if (editor_->RtfText().LastIOResult() != 0) failure = "the document could not be written";
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Runs after success and after a caught exception alike, so the format of one save does not
    // leak into the next.
    options.TextSaveFormat = savedFormat;
    if (failure.empty()) return true;
    // Supplies the full stop only when the reason lacks one, so the sentence in the message ends
    // once.
    if (!failure.ends_with('.')) failure += '.';
    ShowError("The document could not be saved to " + file + ": " + failure +
              "\r\n\r\nThe letter is still open: save it under another name or in another "
              "folder with File, Save As.");
    return false;
}

void TMemoForm::AfterSave(const std::string& file, bool fullCaption) {
    // The name comes first because SetModified shows it, and the first save of an un-named letter
    // has to display its new name.
    lastFileName_ = file;
    SetModified(0);
    RememberFolderOf(file);
    AddRecentFile(file);
    SetCaption(fullCaption ? QText(file)
                           : QText(platform::ShortenPathText(file, kCaptionPathLength)));
}

// ------------------------------------------------------------------ state shown

bool TMemoForm::eventFilter(QObject* watched, QEvent* event) {
    // The caret's place and the insert mode after every key and click in the editor.
    if (watched == editor_ &&
        (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        RefreshStatusLine();
    // The event is only observed. Returning the base class's answer lets the editor go on handling
    // its own keys and clicks.
    return QWidget::eventFilter(watched, event);
}

void TMemoForm::SetZoom(int percent) {
    frame_->SetZoom(percent);
}

void TMemoForm::StepZoom(bool up) {
    frame_->StepZoom(up);
}

void TMemoForm::ApplyInternationalCharSet() {
    const ProgramSettings& settings = services_.settings;
    // Both values are read from the settings at each call, so a changed preference takes effect at
    // the next load, new letter, attribute change or showing of the window.
    frame_->ApplyCharSet(settings.UseInternationalCharSet(), settings.InternationalCharSet());
}

void TMemoForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ApplyInternationalCharSet();
}

// Keeps three things in step: the editor's own state, the copy that its change event compares
// with, and the status items. Any state other than 0 counts as modified. The file name item is
// rewritten here too, so a new name appears once this has been called.
void TMemoForm::SetModified(int state) {
    editor_->SetModified(state != 0);
    shownModified_ = state != 0 ? 1 : 0;
    using K = richtext::TRtStatusItemCont;
    statusBar_->SetItemText(K::stChanged, state == 0 ? std::string(8, ' ') : "modified");
    statusBar_->SetItemText(K::stFileName,
                            lastFileName_.empty()
                                ? std::string(3, ' ')
                                : "  " + FileNameOnly(lastFileName_) + "    (Click for full path)");
}

// Kind 0 means that there is nothing to undo: the menu item gets its plain caption, and both it
// and the tool button are disabled. Other kinds enable both, and the menu names the step when a
// name is known.
void TMemoForm::ShowUndoKind(int kind) {
    // A kind the engine has no name for keeps the item's own caption.
    const std::string name = kind != 0 ? richtext::LoadUndoKindName(kind) : std::string();
    // The menu lookup may be absent or may not know the item. The tool button is then still
    // updated.
    if (QAction* item = services_.menuAction ? services_.menuAction("Undo1") : nullptr) {
        item->setText(name.empty() ? QString("&Undo") : "Undo: " + QText(name));
        item->setEnabled(kind != 0);
    }
    if (QWidget* button = mainTool_->findChild<QWidget*>("UndoCMD")) button->setEnabled(kind != 0);
}

void TMemoForm::SetCaption(const QString& fileText) {
    setWindowTitle(kCaption + fileText);
}

void TMemoForm::RefreshStatusLine() {
    ShowCaretPosition();
    ShowInsertMode(editor_->RtfText().Options().Inserting);
}

void TMemoForm::ShowCaretPosition() {
    using K = richtext::TRtStatusItemCont;
    statusBar_->SetItemText(K::stPage, "Page: " + std::to_string(editor_->GetCaretPage() + 1));
    statusBar_->SetItemText(K::stLine, "Line: " + std::to_string(editor_->GetCaretLine() + 1));
    statusBar_->SetItemText(K::stNum,
                            "Pos: " + std::to_string(editor_->RtfText().Cursor().Pos + 1));
}

void TMemoForm::ShowInsertMode(bool inserting) {
    statusBar_->SetItemText(richtext::TRtStatusItemCont::stInsert,
                            inserting ? "Insert" : "Overwrite");
}

// The menu's check marks decide which bars show, with the stored options standing in for items
// that cannot be found. The result always goes into the settings object, but it is saved only when
// write is true, which is how the constructor can use this without touching the stored settings.
void TMemoForm::ApplyToolVisibility(bool write) {
    auto checked = [this](const char* name, bool fallback) {
        const QAction* item = services_.menuAction ? services_.menuAction(name) : nullptr;
        return item != nullptr ? item->isChecked() : fallback;
    };
    // Starts from the present options, so view choices not handled here are carried over when the
    // whole set is put back.
    LetterViewOptions view = services_.settings.ViewOptions();
    view.Ruler = checked("Ruler1", view.Ruler);
    view.StatusBar = checked("StatusBarItem", view.StatusBar);
    view.MainToolBar = checked("MainToolBar1", view.MainToolBar);
    view.FormatToolBar = checked("FormatToolBar1", view.FormatToolBar);
    services_.settings.SetViewOptions(view);
    mainTool_->setVisible(view.MainToolBar);
    formatTool_->setVisible(view.FormatToolBar);
    ruler_->setVisible(view.Ruler);
    statusBar_->setVisible(view.StatusBar);
    if (!write) return;
    try {
        services_.settings.SaveViewOptions();
    } catch (const std::exception&) {
        // The view stays as chosen; the settings keep the last written state.
    }
}

void TMemoForm::ShowError(const std::string& text) {
    services_.dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, text});
}

// Gives the folder for the file choosers. If the remembered one is empty or no longer exists, the
// program folder replaces it in the settings as well, so later calls find it there.
std::string TMemoForm::EditorFolder() const {
    ProgramSettings& settings = services_.settings;
    std::string folder = settings.EditorDir();
    if (!folder.empty() && fs::is_directory(folder)) return folder;
    settings.SetEditorDir(settings.ProgramDir());
    return settings.EditorDir();
}

void TMemoForm::RememberFolderOf(const std::string& file) {
    // The slash is added because parent_path leaves it off: "/docs/a.rtf" is remembered as
    // "/docs/".
    services_.settings.SetEditorDir(fs::path(file).parent_path().string() + "/");
}

// ------------------------------------------------------------------ recent documents

void TMemoForm::AddRecentFile(const std::string& file) {
    recent_.Add(file);
    RefreshRecentMenu();
}

// Fills the numbered menu items from the list, starting with "Hist0" for the first entry, and
// hides those without an entry. Those numbers are the index MRUitemClick expects, so the order of
// items and entries must match.
void TMemoForm::RefreshRecentMenu() {
    if (!services_.menuAction) return;
    const auto& entries = recent_.Entries();
    for (std::size_t i = 0; i < RecentFiles::kMaximum; ++i) {
        QAction* item = services_.menuAction(QString("Hist%1").arg(i));
        if (item == nullptr) continue;
        const bool shown = i < entries.size();
        item->setVisible(shown);
        if (shown) item->setText(QText(entries[i]).replace('&', "&&"));
    }
    // The submenu and its separator disappear together when the list is empty.
    const bool any = !entries.empty();
    for (const char* name : {"RecentFiles1", "SepF1"})
        if (QAction* item = services_.menuAction(name)) item->setVisible(any);
}

// ------------------------------------------------------------------ editor settings

void TMemoForm::ConfigureSpellChecker(const std::string& file, const std::string& key, bool live) {
    // A new path drops the dictionary read for the old one; the same path keeps it and saves
    // reading it again. The path is stored even when live checking is off, because SpellCheck
    // reads from it on demand.
    const std::string path = services_.settings.DictionaryPath(file, key);
    if (path != dictionaryPath_) {
        dictionary_.reset();
        dictionaryPath_ = path;
    }
    // No dictionary installed: no checking while typing. An installed one is read when the
    // first word is checked.
    if (live && !dictionary_ && richtext::DeferredSpellDictionary::Installed(dictionaryPath_))
        dictionary_ = std::make_unique<richtext::DeferredSpellDictionary>(dictionaryPath_);
    // Set on each call, so the editor is not left with a handler for a dictionary dropped above.
    // An empty event turns checking while typing off.
    editor_->RtfText().SetOnSpellCheckWord(live && dictionary_
                                               ? richtext::SpellCheckHandler(*dictionary_)
                                               : richtext::TSpellCheckWordEvent{});
}

bool TMemoForm::SpellCMDClick() {
    const bool finished = SpellCheck(*editor_);
    RefreshStatusLine();
    return finished;
}

// Checks a whole text, the part from the caret on, or a selection. False means that no dictionary
// was found, that the question was cancelled, or that the check was broken off. The editor is a
// parameter because it need not be this window's letter.
bool TMemoForm::SpellCheck(richtext::TRtCustomRtfEdit& editor) {
    std::unique_ptr<richtext::SpellDictionary> own;
    const richtext::SpellDictionary* dictionary = dictionary_ ? dictionary_->Get() : nullptr;
    // Without a live dictionary, or with one that gives nothing, a dictionary is read for this
    // check alone. It is owned by this function and has to last until the run and its form are
    // gone.
    if (dictionary == nullptr) {
        try {
            own = std::make_unique<richtext::SpellDictionary>(dictionaryPath_);
            dictionary = own.get();
        } catch (const std::exception&) {
            services_.dialogs.ShowMessage(
                {platform::MessageKind::Information, platform::Buttons::Ok,
                 "We are unable to find the spell checking dictionary: " +
                     QString::fromStdString(dictionaryPath_ + ".dic").toUpper().toStdString() +
                     "\r\nUse the Preferences/Spell Check tab to locate the dictionary.\r\n"
                     "If you need a spell checking dictionary, you can download one using the "
                     "Update Menu, or from our web site."});
            return false;
        }
    }
    // The setting chooses between the start of the text and the caret. The end stays at -1 unless
    // the user picks the selection, and the answer Document keeps this starting point.
    int32_t from = services_.settings.SpellStartingPoint() ? 0 : editor.GetCaretCharPos();
    int32_t end = -1;
    if (editor.GetSelLength() > 0) {
        switch (services_.shellDialogs.AskWithButtons(
            "Spell check just the selection, or the entire docunent?", " Selection ", " Document ",
            " Cancel ")) {
            case 1:
                from = editor.GetSelStart();
                end = from + editor.GetSelLength();
                break;
            case 2:
                break;
            default:
                return false;
        }
    }
    // Comes after the selection's bounds have been read above. From here on the run works with the
    // two positions.
    editor.HideSelection();
    SpellCheckRun run(editor, *dictionary, from, end);
    bool finished = true;
    // The form opens only if the run finds something to show. If it does not, the check counts as
    // finished and the completion message follows at once.
    if (run.Next()) {
        TSpellCheckForm form(run, this);
        finished = RunModal(form) == QDialog::Accepted;
    }
    if (finished)
        services_.dialogs.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                                       TSpellCheckForm::kCompleteText});
    // The modified state and status items belong to the letter, so changes in another editor leave
    // them alone.
    if (&editor == editor_ && editor.Modified()) SetModified(1);
    editor.Reformat();
    editor.setFocus();
    return finished;
}

// Looks up the word at the caret and puts the chosen word in its place. False means that the
// thesaurus could not be read, the dialog was not accepted, or no replacement was given; the text
// is then unchanged.
bool TMemoForm::RunThesaurus(richtext::TRtCustomRtfEdit& editor) {
    if (!thesaurus_) {
        try {
            // Read on first use and kept for later calls. If reading throws, the pointer stays
            // null, so the next call tries again, for instance after the thesaurus has been
            // installed.
            thesaurus_ = std::make_unique<Thesaurus>();
        } catch (const std::exception&) {
            const std::string file = std::string(Thesaurus::kDefaultPath) + ".idx";
            services_.dialogs.ShowMessage(
                {platform::MessageKind::Information, platform::Buttons::Ok,
                 "We are unable to find the thesaurus file: " +
                     QString::fromStdString(file).toUpper().toStdString() +
                     ".\r\n\r\nThe thesaurus comes with the package mythes-en-us; install it "
                     "to add the thesaurus."});
            return false;
        }
    }
    const QString word = QString::fromStdU16String(editor.GetWordAtCaret());
    TThesaurusForm form(*thesaurus_, word, this);
    if (RunModal(form) != QDialog::Accepted || form.Replacement().isEmpty()) return false;
    // With no word at the caret there is nothing to replace, so the chosen word is inserted there.
    if (word.isEmpty()) {
        editor.InputString(form.Replacement().toStdU16String());
    } else {
        editor.ReplaceWordAtCaret(form.Replacement().toStdU16String());
    }
    if (&editor == editor_ && editor.Modified()) SetModified(1);
    editor.Reformat();
    editor.update();
    RefreshStatusLine();
    editor.setFocus();
    return true;
}

int TMemoForm::ScreenResMode() const {
    return static_cast<int>(editor_->ScreenResMode());
}

void TMemoForm::SetScreenResMode(int mode) {
    // The top bit of the low byte is ignored: 0x80 gives the normal mode, while 1 and 0x81 both
    // give rm1440.
    editor_->SetScreenResMode((mode & 0x7f) != 0 ? richtext::TRtScreenResMode::rm1440
                                                 : richtext::TRtScreenResMode::rmNormal);
}

}  // namespace lks::letters
