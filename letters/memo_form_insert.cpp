// The document window's Insert commands (pictures, files, automatic fields) and the page
// numbers its prints carry.

#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <exception>
#include <filesystem>

#include "letters/dialogs/value_units.h"
#include "letters/editor_frame.h"
#include "letters/font_settings.h"
#include "letters/memo_form.h"
#include "letters/page_numbers.h"
#include "letters/wp_letterhead_form.h"
#include "platform/dialogs.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/ruler.h"

namespace lks::letters {

namespace fs = std::filesystem;

// The two callbacks hold this window and read pageNumbers_ when a page is drawn, not now, so a
// later InitPageNumberInfo takes effect without registering them again. The last argument of
// DrawPageNumber is false from the header callback and true from the footer one.
void TMemoForm::SetUpPrintingAndFields() {
    richtext::TRtPrinterEngine& engine = editor_->PrinterEngine();
    engine.SetPrintHeader(
        [this](platform::Canvas& canvas, int x, int y, int w, int, int page, int) {
            DrawPageNumber(pageNumbers_, canvas, x, y, w, page, false);
        });
    engine.SetPrintFooter(
        [this](platform::Canvas& canvas, int x, int y, int w, int, int page, int) {
            DrawPageNumber(pageNumbers_, canvas, x, y, w, page, true);
        });
    AnswerDateField(*editor_);
    // From here on this window's event filter sees the editor's events before the editor does.
    editor_->installEventFilter(this);
}

bool TMemoForm::HandleEditorKey(const QKeyEvent& key) {
    return frame_->HandleEditorKey(key);
}

FontSettingsRecord TMemoForm::StartupFont() const {
    try {
        return ReadFontSettings(services_.settings.Store(), DefaultStartupFont(),
                                kStartupFontSection);
    } catch (const std::exception&) {
        return DefaultStartupFont();  // unreadable settings: the built-in start-up font
    }
}

void TMemoForm::ApplyStartupFont() {
    const FontSettingsRecord font = StartupFont();
    // The modified flag is saved and put back, so giving the document its start-up font does not
    // decide whether it counts as changed.
    const bool modified = editor_->Modified();
    SetDefaultFontFromRecord(*editor_, font);
    ApplyFontSettings(*editor_, font);
    editor_->SetModified(modified);
}

void TMemoForm::InitPageNumberInfo() {
    // Starting from a fresh record means that values of an earlier load do not survive when
    // reading the settings throws.
    pageNumbers_ = TPgNumInfo{};
    try {
        LoadPageNumberInfo(services_.settings.Store(), pageNumbers_);
    } catch (const std::exception&) {
        // Unreadable settings: the built-in page-number settings.
    }
}

bool TMemoForm::Picture1Click() {
    return frame_->ChoosePicture();
}

bool TMemoForm::InsertPictureFile(const std::string& file) {
    return frame_->InsertPictureFile(file);
}

// Returns true only once the text is in the document; cancelling either dialog or a failed insert
// gives false.
bool TMemoForm::FileatCursorPosition1Click() {
    const std::string folder = EditorFolder();
    platform::FileRequest request;
    request.title = "Select a file to open";
    request.folder = folder;
    request.filter = "Documents *.rtf|*.rtf|Text Files *.txt|*.txt|All files *.*|*.*|";
    request.file_name = (fs::path(folder) / "*.rtf").string();
    const std::optional<std::string> chosen = services_.dialogs.ChooseFile(request);
    if (!chosen) return false;
    // The folder is remembered before the question below, so it is kept even if the user then
    // cancels.
    RememberFolderOf(*chosen);
    const QString name = QFileInfo(QString::fromStdString(*chosen)).fileName();
    // Only answer 1, the Continue button, goes on.
    if (services_.shellDialogs.AskWithButtons(
            " The text from the file:  " + name + " will be" + " inserted at the cursor position.",
            " &Continue ", " &Cancel ", "") != 1)
        return false;
    try {
        InsertFileAtCursor(*chosen);
    } catch (const std::exception& error) {
        // A failure is shown to the user and leaves before the SetModified call below.
        ShowError(error.what());
        return false;
    }
    SetModified(1);
    return true;
}

void TMemoForm::AutoDateField1Click() {
    InsertAutoField(*editor_, "DATE");
    SetModified(1);
}

void TMemoForm::AutoTimeField1Click() {
    InsertAutoField(*editor_, "TIME");
    SetModified(1);
}

void TMemoForm::ApplyPageSettings(const PageSettingsRecord& page) {
    ApplyPageSize(editor_->RtfText().Header(), page);
    // Unit 0 is inches and 1 is centimetres; any other value leaves the ruler and the dialog unit
    // as they were.
    if (page.MeasurementUnits == 0 || page.MeasurementUnits == 1) {
        frame_->SetRulerUnits(page.MeasurementUnits == 1);
        DialogUnitType = page.MeasurementUnits == 1 ? TRtEditUnit::euCm : TRtEditUnit::euInch;
    }
    // The paragraphs at the caret (or the selected ones) take the indents.
    richText_->SetIndents(page.FirstIndent, page.LeftIndent, page.RightIndent);
    // The layout is redone once, after both the page size and the indents have changed, since both
    // affect the line breaks.
    editor_->Reformat();
    editor_->update();
}

}  // namespace lks::letters
