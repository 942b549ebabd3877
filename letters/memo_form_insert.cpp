// The document window's Insert commands (pictures, files, automatic fields) and the page
// numbers its prints carry.

#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <exception>
#include <filesystem>

#include "letters/conv_bmp.h"
#include "letters/dialogs/value_units.h"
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

void TMemoForm::SetUpPrintingAndFields() {
    pictureFolder_ = services_.settings.LogosDir();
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
    editor_->installEventFilter(this);
}

bool TMemoForm::HandleEditorKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier) return false;
    using richtext::TOneWrtStyle;
    using richtext::TParAlign;
    const auto toggle = [this](TOneWrtStyle style) {
        richtext::TAttr attr = editor_->GetCurrentAttr();
        if (attr.Style.Contains(style))
            attr.Style.Exclude(style);
        else
            attr.Style.Include(style);
        editor_->SetCurrentAttr(attr);
    };
    const auto align = [this](TParAlign alignment) {
        if (!editor_->BeginChange()) return;
        editor_->RtfText().SetAlignment(alignment);
        editor_->DoChange();
        editor_->update();
    };
    switch (key.key()) {
        case Qt::Key_B:
            toggle(TOneWrtStyle::afsBold);
            return true;
        case Qt::Key_I:
            toggle(TOneWrtStyle::afsItalic);
            return true;
        case Qt::Key_U:
            toggle(TOneWrtStyle::afsUnderline);
            return true;
        case Qt::Key_E:
            align(TParAlign::paralCenter);
            return true;
        case Qt::Key_J:
            align(TParAlign::paralBlock);
            return true;
        case Qt::Key_L:
            align(TParAlign::paralLeft);
            return true;
        case Qt::Key_R:
            align(TParAlign::paralRight);
            return true;
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            // With or without the keypad: Ctrl held while typing "+" or "-" zooms.
            StepZoom(key.key() == Qt::Key_Plus);
            return true;
        case Qt::Key_Space:
            // A blank typed with Ctrl held is swallowed.
            return true;
        default:
            return false;
    }
}

void TMemoForm::ApplyStartupFont() {
    FontSettingsRecord font = DefaultStartupFont();
    try {
        font = ReadFontSettings(services_.settings.Store(), font, kStartupFontSection);
    } catch (const std::exception&) {
        // Unreadable settings: the built-in start-up font.
    }
    const bool modified = editor_->Modified();
    ApplyFontSettings(*editor_, font);
    editor_->SetModified(modified);
}

void TMemoForm::InitPageNumberInfo() {
    pageNumbers_ = TPgNumInfo{};
    try {
        LoadPageNumberInfo(services_.settings.Store(), pageNumbers_);
    } catch (const std::exception&) {
        // Unreadable settings: the built-in page-number settings.
    }
}

bool TMemoForm::Picture1Click() {
    platform::FileRequest request;
    request.title = "Open";
    request.folder = pictureFolder_;
    request.filter = std::string(kPictureFilter) + "|";
    const std::optional<std::string> chosen = services_.dialogs.ChooseFile(request);
    if (!chosen) return false;
    pictureFolder_ = fs::path(*chosen).parent_path().string();
    return InsertPictureFile(*chosen);
}

bool TMemoForm::InsertPictureFile(const std::string& file) {
    std::string error;
    const QImage bitmap = ReadPictureToInsert(file, error);
    if (bitmap.isNull()) {
        ShowError(error);
        return false;
    }
    const int ppi = editor_->RtfText().ScreenPixelsPerInch();
    if (!InsertPicture(*editor_, bitmap, DocumentPictureSize(bitmap.width(), bitmap.height(), ppi)))
        return false;
    SetModified(1);
    return true;
}

bool TMemoForm::FileatCursorPosition1Click() {
    const std::string folder = EditorFolder();
    platform::FileRequest request;
    request.title = "Select a file to open";
    request.folder = folder;
    request.filter = "Documents *.rtf|*.rtf|Text Files *.txt|*.txt|All files *.*|*.*|";
    request.file_name = (fs::path(folder) / "*.rtf").string();
    const std::optional<std::string> chosen = services_.dialogs.ChooseFile(request);
    if (!chosen) return false;
    RememberFolderOf(*chosen);
    const QString name = QFileInfo(QString::fromStdString(*chosen)).fileName();
    if (services_.shellDialogs.AskWithButtons(
            " The text from the file:  " + name + " will be" + " inserted at the cursor position.",
            " &Continue ", " &Cancel ", "") != 1)
        return false;
    try {
        InsertFileAtCursor(*chosen);
    } catch (const std::exception& error) {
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
    richtext::TTextHeader& header = editor_->RtfText().Header();
    header.SetPageWidth(page.PageWidth);
    header.SetPageHeight(page.PageHeight);
    header.SetLeftMargin(page.LeftMargin);
    header.SetRightMargin(page.RightMargin);
    header.SetTopMargin(page.TopMargin);
    header.SetBottomMargin(page.BottomMargin);
    if (page.MeasurementUnits == 0) {
        ruler_->SetUnits(richtext::TRtRulerUnit::wrInch);
        DialogUnitType = TRtEditUnit::euInch;
    }
    if (page.MeasurementUnits == 1) {
        ruler_->SetUnits(richtext::TRtRulerUnit::wrCentimeter);
        DialogUnitType = TRtEditUnit::euCm;
    }
    // The paragraphs at the caret (or the selected ones) take the indents.
    richText_->SetIndents(page.FirstIndent, page.LeftIndent, page.RightIndent);
    editor_->Reformat();
    editor_->update();
}

}  // namespace lks::letters
