/*
 * Shows a window in which a fax cover page is written, loaded, saved, printed and given
 * placeholders, a letterhead or pictures. The buttons and menu items lead to the same handlers,
 * which act on one editor owned by the editor frame and reach the rest of the program through the
 * callbacks in the services. The file name and the editor's modified flag are the shared state:
 * together they decide whether saving asks for a name and whether leaving a page asks to save it.
 * The same window also serves as a note dialog, in which the tools are hidden and nothing is
 * saved.
 */
#include "fax/qt/cover_page_form.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <fstream>
#include <system_error>

#include "fax/cover_page.h"
#include "letters/editor_frame.h"
#include "letters/file_insertion.h"
#include "letters/page_settings.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/qt/glyph_buttons.h"
#include "platform/qt/help_request.h"
#include "platform/qt/screen_fit.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/print_dialog.h"
#include "richtext/editor/qt/rich_text.h"

namespace lks::fax {

namespace fs = std::filesystem;

namespace {

// An empty name and "Untitled" both mean that the page has no file yet, which turns Save into Save
// As and leaves the name prompt empty.
bool Untitled(const fs::path& file) {
    return file.empty() || file == "Untitled";
}

// The page's own buttons: the desktop theme's picture, or the style's when the theme has none.
struct PageButton {
    const char* name;
    const char* caption;
    const char* theme;
    QStyle::StandardPixmap fallback;
};
// The constructor connects the buttons by their position in this table, so a new or moved row
// needs the connections there changed with it.
constexpr PageButton kPageButtons[] = {
    {"CloseCMD", "Close", "application-exit", QStyle::SP_DialogCloseButton},
    {"NewCMD", "New Cover", "document-new", QStyle::SP_FileIcon},
    {"OpenCMD", "Open Cover", "document-open", QStyle::SP_DialogOpenButton},
    {"SaveCMD", "Save Cover", "document-save", QStyle::SP_DialogSaveButton},
    {"InsertCMD", "Insert Field", "insert-text", QStyle::SP_FileDialogDetailedView},
    {"LHeadCMD", "Letterhead", "x-office-document", QStyle::SP_FileDialogContentsView},
};
constexpr PageButton kContinueButton = {"ContinueCMD", " &Continue ", "go-next",
                                        QStyle::SP_DialogOkButton};
constexpr int kPageButtonHeight = 42;

// The parent widget owns the button. The object name comes from the table, and InsertCMDClick
// later finds its button by that name.
QToolButton* MakePageButton(const PageButton& kind, QWidget& parent, bool flat) {
    auto* button = new QToolButton(&parent);
    button->setObjectName(kind.name);
    QIcon glyph = platform::ThemeIcon(kind.theme);
    if (glyph.isNull()) glyph = parent.style()->standardIcon(kind.fallback);
    platform::SetButtonGlyphAndCaption(*button, glyph, kind.caption, kPageButtonHeight, flat);
    return button;
}

}  // namespace

// The parts are made in the order they depend on each other: the frame first, because it supplies
// the editor, then the panels and menus, then the frame's layout. The page is set up only when all
// of these exist, and the window is fitted to the screen last, once its content has a size.
TCoverPgForm::TCoverPgForm(CoverPageFormServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("CoverPgForm");
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = toolbar_ = new QWidget(this);
    toolbar->setObjectName("pnlToolbar");
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(0, 0, 0, 0);
    std::vector<QToolButton*> made;
    for (const PageButton& kind : kPageButtons) {
        // The buttons are kept in table order, since their clicks are connected further down,
        // after the widgets they act on have been made.
        made.push_back(MakePageButton(kind, *toolbar, services_.flatButtons));
        tools->addWidget(made.back());
    }
    tools->addStretch(1);
    toolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    toolbar->setFixedHeight(platform::ScaleForScreen(46));
    layout->addWidget(toolbar);

    letters::EditorFrameSetup setup;
    setup.editorName = "WP1";
    setup.verticalRuler = true;
    frame_ = new letters::EditorFrame(*this, services_.dialogs, setup);
    frame_->SetPictureRefusedMessage(
        "Unable to insert image.\r\rPerhaps the image size, plus the existing text is too large to "
        "fit in the allotted area.");
    // The callback reads editor_ through this when it runs, so nothing may change the page before
    // the next line has set the pointer.
    frame_->SetOnChanged([this] { editor_->SetModified(true); });
    editor_ = &frame_->Editor();
    BuildPanels();
    BuildMenus(*layout);
    frame_->LayOut(*layout);

    editor_->SetScreenResMode(richtext::TRtScreenResMode::rm1440);
    editor_->RtfText().Options().TextSaveFormat = "RTF";
    editor_->PrinterEngine().SetPrintHeaderFooter(richtext::TRtPrintHeaderFooter::rtrNever);
    // The whole width of a letter page, 4.5 inches of the screen high.
    editor_->setMinimumWidth(qRound(logicalDpiX() * 8.5) + 40);
    // On a screen of 96 dots per inch the editor is at least 856 pixels wide (816 for the page and
    // 40 more) and exactly 432 high.
    editor_->setFixedHeight(qRound(logicalDpiY() * 4.5));
    auto* memo = new QLineEdit("Leave room for Note Area", this);
    memo->setObjectName("Memo2");
    memo->setReadOnly(true);
    memo->setAlignment(Qt::AlignCenter);
    layout->addWidget(memo);
    memo_ = memo;
    pnlAddNote_ = new QWidget(this);
    pnlAddNote_->setObjectName("pnlAddNote");
    auto* note = new QHBoxLayout(pnlAddNote_);
    // This button is drawn raised whatever the tool bar setting says.
    QToolButton* continueButton = MakePageButton(kContinueButton, *pnlAddNote_, false);
    note->addStretch(1);
    note->addWidget(continueButton);
    note->addStretch(1);
    // The panel stays hidden until StartNote swaps it for the toolbar and the memo line.
    pnlAddNote_->setVisible(false);
    layout->addWidget(pnlAddNote_);
    layout->addStretch(1);
    // Accepting ends in done(), which in note mode closes without asking to save.
    connect(continueButton, &QToolButton::clicked, this, &QDialog::accept);

    mnuInsert_ = new QMenu(this);
    mnuInsert_->setObjectName("mnuInsert");
    for (const char* field : kCoverPageFields) {
        // Each menu action captures its own copy of the placeholder, so its text outlives the
        // loop.
        const QString placeholder = field;
        mnuInsert_->addAction(placeholder, this, [this, placeholder] { InsertClick(placeholder); });
    }
    // The indexes follow kPageButtons: 0 is Close, 1 New, 2 Open, 3 Save, 4 Insert Field and 5
    // Letterhead.
    connect(made[0], &QToolButton::clicked, this, &QDialog::reject);
    connect(made[1], &QToolButton::clicked, this, &TCoverPgForm::NewCMDClick);
    connect(made[2], &QToolButton::clicked, this, &TCoverPgForm::OpenCMDClick);
    connect(made[3], &QToolButton::clicked, this, &TCoverPgForm::SaveCoverSheet1Click);
    connect(made[4], &QToolButton::clicked, this, &TCoverPgForm::InsertCMDClick);
    connect(made[5], &QToolButton::clicked, this, &TCoverPgForm::LHeadCMDClick);
    editor_->Clear();
    SetUpPage();
    ShowCaption();
    // The tool panels wrap their buttons at the window's width: arranged at it, the window
    // knows its height before it fits itself on the screen.
    resize(sizeHint().width(), height());
    layout->activate();
    frame_->ArrangePanels();
    platform::FitOnScreen(*this);
}

// Fills the frame's two tool panels. Names starting with RTI_ or cmbo and UndoCMD ask the frame
// for tools it already knows, while AddAction adds buttons that run this window's own handlers.
// The calls are made in the order the tools are wanted, and before the constructor lays the frame
// out.
void TCoverPgForm::BuildPanels() {
    using enum letters::EditorPanel;
    frame_->AddTools(Main, {"RTI_CUT", "RTI_COPY", "RTI_PASTE", "RTI_FIND", "RTI_REPLACE",
                            "RTI_SelAll", "RTI_HideSel"});
    frame_->AddAction(Main, "SpellCMD", "Spell", "Spell check", [this] { SpellCMDClick(); });
    frame_->AddAction(Main, "ThesaurusCMD", "Thesaurus", "Thesaurus",
                      [this] { ThesaurusCMDClick(); });
    QToolButton* picture = frame_->AddAction(Main, "SpeedButton3", "Picture", "Insert picture",
                                             [this] { SpeedButton3Click(); });
    const QIcon pictureIcon = QIcon::fromTheme("insert-image");
    // A theme without this picture gives a null icon; the button then keeps the one the frame gave
    // it.
    if (!pictureIcon.isNull()) picture->setIcon(pictureIcon);
    frame_->AddTool(Main, "UndoCMD");
    frame_->AddAction(Main, "PrintCMD", "Print", "Print", [this] { PrintCMDClick(); });
    frame_->AddTools(Main, {"RTI_PRINTSETUP", "cmboZoom"});
    frame_->AddTools(Format, {"RTI_LEFT", "RTI_CENTER", "RTI_JUSTIFIED", "RTI_RIGHT", "RTI_SUB",
                              "RTI_SUPER", "RTI_BOLD", "RTI_ITALIC", "RTI_UNDER", "RTI_STRIKEOUT",
                              "cmboFontName", "cmboFontSize", "cmboFontColor", "cmboFontBkColor"});
    // The panels' print buttons take this window's print road and the program's printer setup.
    frame_->Editor().SetPrintDialogRunner([this] { return PrintCMDClick(); });
    frame_->Editor().SetPrinterSetupDialog([this] {
        // Without a printer or a setup callback the answer is false, the same as for a setup that
        // was not confirmed.
        if (services_.printer == nullptr || !services_.printerSetup) return false;
        return services_.printerSetup(*services_.printer, this);
    });
}

// Every item runs a handler of this window or a dialog of the frame, so a menu item and the button
// for the same command cannot drift apart.
void TCoverPgForm::BuildMenus(QVBoxLayout& layout) {
    auto* menus = new QMenuBar(this);
    menus->setObjectName("MainMenu1");
    const auto item = [this](QMenu* menu, const char* name, const char* caption,
                             std::function<void()> run) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        // The form is the context object of the connection, so the stored function is dropped when
        // the form is destroyed and cannot run on a dead window.
        connect(action, &QAction::triggered, this, std::move(run));
    };
    QMenu* file = menus->addMenu("&File");
    item(file, "NewCover1", "&New Cover", [this] { NewCMDClick(); });
    item(file, "OpenCover1", "&Open Cover", [this] { OpenCMDClick(); });
    item(file, "SaveCoverSheet1", "&Save Cover", [this] { SaveCoverSheet1Click(); });
    item(file, "SaveAs1", "Save Cover &As", [this] { SaveAsClick(); });
    item(file, "DeleteCoverSheet1", "&Delete Cover Sheet", [this] { DeleteCoverSheet1Click(); });
    file->addSeparator();
    // Leaving by the menu goes through done() as well, so a modified page is asked about here too.
    item(file, "Exit1", "E&xit", [this] { reject(); });
    QMenu* insert = menus->addMenu("&Insert");
    item(insert, "InsertPicture1", "&Picture", [this] { InsertPicture1Click(); });
    item(insert, "InsertSymbol1", "&Symbol", [this] { frame_->SymbolDialog(); });
    // A table goes in as in the letter window.
    item(insert, "InsertTable1", "&Table", [this] { frame_->TableDialog(); });
    QMenu* format = menus->addMenu("F&ormat");
    item(format, "ParagraphBorders1", "Paragraph &Borders", [this] { frame_->BordersDialog(); });
    item(format, "ParagraphIndentation1", "Paragraph &Indentation",
         [this] { frame_->ParagraphDialog(); });
    item(format, "TabStops1", "&Tab Stops", [this] { frame_->TabDialog(); });
    item(format, "BulletsandNumbers1", "Bullets and &Numbers", [this] { frame_->BulletDialog(); });
    platform::AddHelpItem(*menus, *this, kHelpContext);
    layout.setMenuBar(menus);
}

TCoverPgForm::~TCoverPgForm() = default;

// Gives the page its paper, margins, tab stops and font. The constructor and NewCMDClick call it
// after clearing the editor. Sizes are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11
// inches, and side margins of 1880 leave 8480, about 5.9 inches, for the text.
void TCoverPgForm::SetUpPage() {
    const bool modified = editor_->Modified();
    richtext::TTextHeader& page = editor_->RtfText().Header();
    letters::PageSettingsRecord size;
    size.PageWidth = kPageWidth;
    size.PageHeight = kPageHeight;
    size.LeftMargin = size.RightMargin = kSideMargin;
    size.TopMargin = size.BottomMargin = kTopBottomMargin;
    letters::ApplyPageSize(page, size);
    // Half an inch for the header, the footer and the default tab stops.
    page.SetMarginHeader(720);
    page.SetMarginFooter(720);
    page.SetDefaultTabstop(720);
    // New text in Arial, 10 points.
    if (editor_->BeginChange()) {
        // The font is set only when the editor allows a change, and DoChange completes the change
        // that BeginChange started.
        frame_->Editor().GetAttrControl().SetFontName("Arial");
        editor_->DoChange();
    }
    frame_->SetDefaultFontSize(10);
    editor_->Reformat();
    // The flag read at the start is put back, so that setting up the page does not by itself make
    // closing ask to save.
    editor_->SetModified(modified);
}

void TCoverPgForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The page opens at its top, ready for typing: a key meant for the page must not press
    // the first button.
    editor_->VerticalBar().setValue(editor_->VerticalBar().minimum());
    editor_->setFocus();
}

// Shows the name without its folder. The title does not follow fileName_ by itself, so this has to
// be called after a new name has been set.
void TCoverPgForm::ShowCaption() {
    setWindowTitle(" Create Fax Cover Page   " +
                   QString::fromStdString(fileName_.filename().string()));
}

void TCoverPgForm::Message(const std::string& text) {
    services_.dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

// Reads the file named by fileName_, which the caller sets beforehand. The editor is emptied
// before reading, so the old page is gone even when the file cannot be read; callers therefore ask
// about saving first.
bool TCoverPgForm::LoadCoverPage() {
    editor_->Clear();
    std::ifstream in(fileName_, std::ios::binary);
    try {
        // A file that does not open is turned into an exception, so that it meets a failed read in
        // one handler and the user gets one message.
        if (!in) throw std::runtime_error("Cannot open file " + fileName_.string());
        editor_->LoadFromStream(in, "AUTO");
    } catch (const std::exception& e) {
        Message(e.what());
        return false;
    }
    editor_->SetCaretPos(0);
    // Cleared after loading, so that a page just read does not count as changed by the user.
    editor_->SetModified(false);
    editor_->Reformat();
    editor_->update();
    ShowCaption();
    return true;
}

// An unmodified page asks nothing. Yes goes through the Save command, so a page without a file
// still gets the name prompt; any other answer lets the caller go on without saving.
bool TCoverPgForm::AskSaveFirst() {
    if (!editor_->Modified()) return true;
    if (services_.dialogs.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                       "Do you want to save " + fileName_.filename().string() +
                                           " first?"}) == platform::DialogResult::Yes)
        SaveCoverSheet1Click();
    return true;
}

// The question comes before the page is cleared. The name is set back to "Untitled", so that the
// next Save asks for a name and does not write over the file that was open before.
void TCoverPgForm::NewCMDClick() {
    AskSaveFirst();
    editor_->Clear();
    SetUpPage();
    fileName_ = "Untitled";
    editor_->SetModified(false);
    ShowCaption();
}

void TCoverPgForm::OpenCMDClick() {
    AskSaveFirst();
    platform::FileRequest request;
    request.title = openTitle_;
    request.folder = services_.faxBooksDir.string();
    request.filter = "*.cvr|*.cvr|";
    const auto chosen = services_.dialogs.ChooseFile(request);
    // Cancelling the chooser leaves the page and its name as they were.
    if (!chosen) return;
    // LoadCoverPage takes its file from this member, so the name is set first.
    fileName_ = *chosen;
    LoadCoverPage();
}

// Writes the page to fileName_. The modified flag is cleared only after a successful write; after
// a failure it stays set, and closing the window asks again.
void TCoverPgForm::SaveCoverPage() {
    try {
        editor_->RtfText().SaveToFile(fileName_);
        // A write can also fail without an exception and leave a nonzero result; it is thrown here
        // so that both kinds end in the same message.
        if (editor_->RtfText().LastIOResult() != 0)
            throw std::runtime_error("Cannot create file " + fileName_.string());
    } catch (const std::exception& e) {
        Message(e.what());
        return;
    }
    editor_->SetModified(false);
    ShowCaption();
}

void TCoverPgForm::SaveCoverSheet1Click() {
    if (Untitled(fileName_))
        SaveAsClick();
    else
        SaveCoverPage();
}

// Asks for a name, fits it to the fax books folder and the cover page extension, and saves there.
// Cancelling, an empty name or a refused overwrite leaves fileName_ unchanged.
void TCoverPgForm::SaveAsClick() {
    if (!services_.askName) return;
    // A saved page offers its name without folder and extension, so "memo.cvr" is shown as "memo".
    const std::string preset = Untitled(fileName_) ? std::string() : fileName_.stem().string();
    const auto typed = services_.askName(preset);
    if (!typed || typed->empty()) return;
    // The page stays in the fax books folder, whatever folder the name names.
    fs::path name = fs::path(*typed).filename();
    // Typing "notes/memo.txt" first becomes "memo.txt" and then "memo" with the cover page
    // extension.
    name.replace_extension(kCoverPageExtension);
    const fs::path file = services_.faxBooksDir / name;
    std::error_code ec;
    // With an error code the check does not throw; a check that fails counts as no such file.
    if (fs::exists(file, ec) &&
        services_.dialogs.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                       name.string() + " exists. Overwrite " + name.string() +
                                           "?"}) != platform::DialogResult::Yes)
        return;
    // An error here is not reported at once: if the folder is still missing, the save that follows
    // fails and gives the message.
    fs::create_directories(services_.faxBooksDir, ec);
    fileName_ = file;
    SaveCoverPage();
}

// Works on the file chosen in the dialog and leaves the page in the editor and its name alone.
void TCoverPgForm::DeleteCoverSheet1Click() {
    openTitle_ = "Select a Cover Sheet to Delete";
    platform::FileRequest request;
    request.title = openTitle_;
    request.folder = services_.faxBooksDir.string();
    request.filter = "*.cvr|*.cvr|";
    const auto chosen = services_.dialogs.ChooseFile(request);
    if (!chosen) return;
    // The program's own trash callback goes first; Qt's is used only when none was given.
    const bool moved = services_.moveToTrash ? services_.moveToTrash(*chosen)
                                             : QFile::moveToTrash(QString::fromStdString(*chosen));
    if (!moved) Message("Unable to delete " + *chosen);
}

// The placeholder goes in as ordinary text, and the focus returns to the page so that typing goes
// on after it.
void TCoverPgForm::InsertClick(const QString& placeholder) {
    editor_->InputText(placeholder.toStdU16String());
    editor_->SetModified(true);
    editor_->setFocus();
}

void TCoverPgForm::InsertCMDClick() {
    auto* button = findChild<QToolButton*>("InsertCMD");
    // When no button of that name is found, the menu opens at the mouse pointer.
    mnuInsert_->popup(button != nullptr ? button->mapToGlobal(QPoint(0, 0)) : QCursor::pos());
}

// An empty file name means that the user chose none. The page is marked as modified only after the
// insertion succeeded.
bool TCoverPgForm::LHeadCMDClick() {
    if (!services_.chooseLetterhead) return false;
    const std::string file = services_.chooseLetterhead();
    if (file.empty()) return false;
    // The insertion works at the caret, so the caret is moved to the start to put the letterhead
    // above the text.
    editor_->SetCaretPos(0);
    try {
        letters::InsertFileAtCaret(*editor_, file);
    } catch (const std::exception& e) {
        Message(e.what());
        return false;
    }
    editor_->SetModified(true);
    editor_->setFocus();
    return true;
}

// The dialog calls the function given here to do the printing. A printer error is caught inside
// it, shown to the user and passed on as false; other exceptions are not caught here.
bool TCoverPgForm::PrintCMDClick() {
    if (services_.printer == nullptr) return false;
    return richtext::PrintThroughDialog(
        services_.dialogs, *services_.printer, *editor_, this,
        [this](platform::PrinterDevice& printer) {
            try {
                editor_->Print(printer);
            } catch (const platform::PrinterIoError& e) {
                Message(std::string("The cover page could not be printed: ") + e.what());
                return false;
            }
            return true;
        });
}

bool TCoverPgForm::SpellCMDClick() {
    if (!services_.spellCheck) return false;
    const bool finished = services_.spellCheck(*editor_);
    // Marked as modified even when the check was not finished, since words may have been replaced
    // before it stopped.
    editor_->SetModified(true);
    return finished;
}

bool TCoverPgForm::ThesaurusCMDClick() {
    return services_.thesaurus && services_.thesaurus(*editor_);
}

// The picture folder is shared with the document window: it is fetched before the dialog opens and
// handed back afterwards, whether or not a picture was inserted.
bool TCoverPgForm::SpeedButton3Click() {
    if (services_.pictureFolder) frame_->SetPictureFolder(services_.pictureFolder());
    const bool inserted = frame_->ChoosePicture();
    if (services_.setPictureFolder) services_.setPictureFolder(frame_->PictureFolder());
    return inserted;
}

bool TCoverPgForm::InsertPicture1Click() {
    return SpeedButton3Click();
}

void TCoverPgForm::UndoCMDClick() {
    editor_->Undo();
    editor_->setFocus();
}

// Turns the window into the note dialog, to be called before it is shown. No call in this class
// switches back, so a window used for a note stays in note mode.
void TCoverPgForm::StartNote(std::string_view rtf) {
    noteMode_ = true;
    setWindowTitle("Add Note to Fax Cover Page");
    toolbar_->setVisible(false);
    memo_->setVisible(false);
    pnlAddNote_->setVisible(true);
    editor_->Clear();
    editor_->SetText(rtf);
    editor_->Reformat();
    // The caret in the note paragraph at the end.
    editor_->SetCaretPos(static_cast<int32_t>(editor_->GetPlainText().size()));
    editor_->SetModified(false);
    editor_->setFocus();
}

std::string TCoverPgForm::Rtf() {
    return editor_->GetAsString();
}

// Accepting and rejecting both arrive here, so this one place covers every button and menu item
// that closes the window. The question is asked before the base class closes the dialog, while the
// page can still be saved. In note mode the caller takes the text by Rtf(), and there is no file
// to save.
void TCoverPgForm::done(int result) {
    if (!noteMode_) AskSaveFirst();
    QDialog::done(result);
}

}  // namespace lks::fax
