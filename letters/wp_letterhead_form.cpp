/*
 * Lets the user compose a letterhead in a rich-text editor and save, reload, clear or test print
 * it. The constructor builds an editor frame, keeps a pointer to its editor, and sets up the page,
 * the RTF formats and the date handler before the dialog is shown. Menu entries and buttons lead
 * to click methods, which ask the user first and then pass the work to the frame, the editor,
 * SaveAs or LoadFile. A successful save or load records the file path, which supplies the
 * suggested name for the next save, and clears the modified flag.
 */
#include "letters/wp_letterhead_form.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "letters/editor_frame.h"
#include "letters/form_parts.h"
#include "letters/letter_questions.h"
#include "letters/template_files.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/qt/help_request.h"
#include "richtext/document/text_fields.h"
#include "richtext/editor/qt/rich_text.h"

namespace lks::letters {

namespace fs = std::filesystem;

namespace {

// Twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches. The two side margins take 3760,
// which leaves 8480 twips for a line of text.
constexpr int32_t kPageWidth = 12240;
constexpr int32_t kPageHeight = 15840;
constexpr int32_t kSideMargin = 1880;
constexpr int32_t kTopBottomMargin = 1440;

}  // namespace

// Only the name is set on the new field, no text. For "DATE" the text comes from the handler that
// AnswerDateField installs, so an editor without that handler leaves the field to the engine. The
// reformat comes before the repaint so that the new layout is what gets painted.
void InsertAutoField(richtext::TRtCustomRtfEdit& editor, const char* name) {
    auto field = std::make_shared<richtext::TRtObjectField>();
    field->SetFieldName(name);
    editor.ObjectEnv().InsertObject(std::move(field));
    editor.Reformat();
    editor.update();
}

// The date is read each time the engine asks, not when the field is inserted, so a letterhead
// saved today shows the new date when it is opened tomorrow. Setting done marks the field as
// answered; for other names it stays untouched and the empty string returned is no answer.
void AnswerDateField(richtext::TRtCustomRtfEdit& editor) {
    editor.RtfText().SetOnTextFieldGetText([](richtext::TRtObjectField& field, bool& done) {
        if (field.FieldName() != "DATE") return std::u16string();
        done = true;
        return QLocale::system()
            .toString(QDate::currentDate(), QLocale::LongFormat)
            .toStdU16String();
    });
}

TWPletterheadForm::TWPletterheadForm(LetterheadEditorServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("WPletterheadForm");
    setWindowTitle("Create Letterhead Screen");
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    menu->setObjectName("MainMenu1");
    platform::AddHelpItem(*menu, *this, kHelpContext);
    QMenu* insert = menu->addMenu("&Insert");
    insert->addAction("&Picture", this, [this] { InsertPictureClick(); })
        ->setObjectName("Picture1");
    insert->addAction("Auto &Date Field", this, [this] { InsertDateField(); })
        ->setObjectName("AutoDateField1");
    insert->addAction("Auto &Time Field", this, [this] { InsertTimeField(); })
        ->setObjectName("AutoTimeField1");
    layout->setMenuBar(menu);

    // The setup is filled in before the frame is built because the constructor of EditorFrame
    // takes it; wp1_ can only be fetched from the frame afterwards.
    EditorFrameSetup setup;
    setup.editorName = "WP1";
    setup.pictureRule = PictureRule::Letterhead;
    setup.pictureFolder = services_.logoFolder.string();
    frame_ = new EditorFrame(*this, services_.dialogs, setup);
    using enum EditorPanel;
    frame_->AddTools(Format, {"RTI_LEFT", "RTI_CENTER", "RTI_JUSTIFIED", "RTI_RIGHT", "RTI_BOLD",
                              "RTI_ITALIC", "RTI_UNDER", "RTI_STRIKEOUT", "RTI_CUT", "RTI_COPY",
                              "RTI_PASTE", "UndoCMD", "RTI_SelAll", "RTI_HideSel", "RTI_TABLE",
                              "cmboFontName", "cmboFontSize", "cmboFontColor"});
    frame_->SetFlatButtons(services_.flatButtons);
    wp1_ = &frame_->Editor();
    wp1_->SetScreenResMode(richtext::TRtScreenResMode::rm1440);
    richtext::TTextHeader& page = wp1_->RtfText().Header();
    page.SetPageWidth(kPageWidth);
    page.SetPageHeight(kPageHeight);
    page.SetLeftMargin(kSideMargin);
    page.SetRightMargin(kSideMargin);
    page.SetTopMargin(kTopBottomMargin);
    page.SetBottomMargin(kTopBottomMargin);
    // Both directions are fixed to RTF, so the .LHD extension plays no part in how a letterhead is
    // written or read.
    wp1_->RtfText().Options().TextSaveFormat = "RTF";
    wp1_->RtfText().Options().TextLoadFormat = "RTF";
    frame_->SetDefaultFontSize(kDefaultFontSize);
    AnswerDateField(*wp1_);
    // The two character set values are read from services_ when the attribute changes, not copied
    // into the handler.
    frame_->Editor().SetOnCharacterAttrChange(
        [this](richtext::TRtCustomRichText&, richtext::TRtSetModeControl&) {
            frame_->ApplyCharSet(services_.useInternationalCharSet, services_.internationalCharSet);
        });
    frame_->LayOut(*layout);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* caption, const char* name, auto handler) {
        QPushButton* b = NamedButton(caption, name, this);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    button(" &Print  Test ", "btnPrint", [this] { PrintTestClick(); });
    button(" &Clear Letterhead  ", "btnClear", [this] { ClearClick(); });
    button(" &Load Letterhead ", "btnLoad", [this] { LoadLetterheadClick(); });
    button(" &Insert Picture ", "btnPicture", [this] { InsertPictureClick(); });
    button(" &Save Letterhead ", "btnSave", [this] { SaveLetterheadClick(); });
    // Close ends the dialog with reject(), and saving does not end it, so a caller learns of a
    // saved or loaded letterhead from LastFile() and not from the dialog's result.
    button("Clo&se", "btnClose", [this] { reject(); });
    layout->addLayout(buttons);
    resize(760, 560);
}

TWPletterheadForm::~TWPletterheadForm() = default;

void TWPletterheadForm::paintEvent(QPaintEvent*) {
    PaintBlueBands(*this);
}

// Qt can deliver more than one show event to a dialog; centred_ lets only the first one touch the
// text, so showing it again does not undo an alignment the user has chosen since.
void TWPletterheadForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (centred_) return;
    // A letterhead starts centred, once the editor has its size.
    centred_ = true;
    // The flag is already set here, so if the editor refuses the change the centring is skipped
    // and not tried again.
    if (wp1_->BeginChange()) {
        wp1_->RtfText().SetAlignment(richtext::TParAlign::paralCenter);
        wp1_->DoChange();
    }
    wp1_->Reformat();
    // Comes after the alignment change so that this preparation does not count as an edit by the
    // user.
    wp1_->SetModified(false);
    wp1_->setFocus();
}

void TWPletterheadForm::ShowError(const std::string& text) {
    services_.dialogs.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, text});
}

bool TWPletterheadForm::InsertPictureClick() {
    return frame_->ChoosePicture();
}

bool TWPletterheadForm::InsertPictureFile(const std::string& file) {
    return frame_->InsertPictureFile(file);
}

bool TWPletterheadForm::SaveLetterheadClick() {
    // The suggestion is the last file's name without folder and extension: "Main Office.LHD" gives
    // "Main Office". Before the first save or load the path is empty and so is the suggestion.
    QString entered = QString::fromStdString(fs::path(lastFile_).stem().string());
    if (!services_.shellDialogs.AskName("Enter a name for the new letterhead", entered))
        return false;
    const std::string name = entered.trimmed().toStdString();
    // Trimming comes first, so a name made only of blanks counts as empty and ends the save
    // without a message from here.
    if (name.empty() || !CheckDescriptionName(services_.dialogs, name)) return false;
    return SaveAs(name);
}

// The overwrite question comes before anything is touched on disk. The remembered path and the
// modified flag change only after a successful write, so a refusal or failure leaves both as they
// were.
bool TWPletterheadForm::SaveAs(const std::string& description) {
    const fs::path file =
        DescriptionFile(services_.templateFolder, description, kLetterheadExtension);
    if (fs::exists(file) && !ConfirmOverwrite(services_.dialogs, description)) return false;
    // The result is ignored because the write below reports the failure: a folder that could not
    // be created makes the save fail, and the user gets one message instead of two.
    std::error_code ignored;
    fs::create_directories(services_.templateFolder, ignored);
    try {
        wp1_->RtfText().SaveToFile(file);
        // The engine can report a failure through its result code as well as by an exception;
        // throwing here sends both to the same message.
        if (wp1_->RtfText().LastIOResult() != 0)
            throw std::runtime_error("the letterhead could not be written");
    } catch (const std::exception& error) {
        ShowError("The letterhead could not be saved to " + file.string() + ": " + error.what());
        return false;
    }
    lastFile_ = file.string();
    wp1_->SetModified(false);
    services_.dialogs.ShowMessage(
        {platform::MessageKind::Plain, platform::Buttons::Ok, "Saved: " + description});
    return true;
}

bool TWPletterheadForm::LoadLetterheadClick() {
    platform::FileRequest request;
    request.title = "Open";
    request.folder = services_.templateFolder.string();
    request.filter = "Letterhead files|*.lhd;*.LHD|";
    const std::optional<std::string> chosen = services_.dialogs.ChooseFile(request);
    // A cancelled file choice is no error, so there is no message.
    if (!chosen) return false;
    return LoadFile(*chosen);
}

bool TWPletterheadForm::LoadFile(const std::string& file) {
    // Read into a spare text first: a file that fails leaves the letterhead being edited.
    try {
        // The spare text is only a trial and is thrown away; the file is read a second time into
        // the editor once the trial has succeeded.
        richtext::TRtRTFTextIo spare;
        spare.LoadFromFile(file);
        if (spare.LastIOResult() != 0) throw std::runtime_error("it is not a letterhead");
        wp1_->Clear();
        wp1_->RtfText().LoadFromFile(file);
    } catch (const std::exception& error) {
        ShowError("The letterhead " + file + " could not be opened: " + error.what());
        return false;
    }
    // The loaded file now supplies the suggested name, so loading, changing and saving leads back
    // to the same letterhead after the overwrite question.
    lastFile_ = file;
    wp1_->SetCaretPos(0);
    wp1_->SetModified(false);
    wp1_->Reformat();
    wp1_->update();
    return true;
}

void TWPletterheadForm::ClearClick() {
    // Answer 1 is the first caption, Yes; any other result keeps the text.
    if (services_.shellDialogs.AskWithButtons("Erase text and graphics?", " &Yes ", " &Cancel ",
                                              "") != 1)
        return;
    wp1_->Clear();
    // Sets the size again as the constructor did, so typing after a clear starts at 11 points. The
    // remembered path is kept, and the next save still suggests the old name.
    frame_->SetDefaultFontSize(kDefaultFontSize);
    wp1_->Reformat();
    wp1_->update();
}

void TWPletterheadForm::PrintTestClick() {
    if (services_.printer == nullptr) {
        ShowError("No printer is set up.");
        return;
    }
    // A printer that is not ready ends the test here; only a fault during the printing itself
    // reaches the handler below.
    if (!platform::PrinterReady(services_.dialogs, *services_.printer)) return;
    try {
        wp1_->Print(*services_.printer);
    } catch (const platform::PrinterIoError& error) {
        ShowError(std::string("The letterhead could not be printed: ") + error.what());
    }
}

void TWPletterheadForm::InsertDateField() {
    InsertAutoField(*wp1_, "DATE");
}

void TWPletterheadForm::InsertTimeField() {
    // The handler from AnswerDateField passes over this name, so the engine supplies the time.
    InsertAutoField(*wp1_, "TIME");
}

}  // namespace lks::letters
