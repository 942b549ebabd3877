// The document window's tool panels, find and replace, font and table commands.
#include <QAction>
#include <functional>
#include <utility>

#include "letters/editor_frame.h"
#include "letters/memo_form.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/tool_panel.h"

namespace lks::letters {

// The closing nullptr lets a reader walk the list without a count. RunMenuItem compares handler
// names as text, so a name changed here has to change there too.
const char* const TMemoForm::kEditorMenuHandlers[] = {
    "InsertRow1Click",    "DeleteRow1Click",      "SelectRow1Click",
    "SelectColumn1Click", "HideRowBorders1Click", "ShowRowBorders1Click",
    "Gridlines1Click",    "FontPreview1Click",    nullptr};

void TMemoForm::BuildToolPanels() {
    using enum DocumentCommand;
    using enum EditorPanel;
    // The command is captured by value because the button's callback outlives this call.
    const auto plain = [this](const char* name, const char* text, const char* hint,
                              DocumentCommand command) {
        frame_->AddAction(Main, name, text, hint, [this, command] { RunCommand(command); });
    };
    plain("NewCMD", "New", "New file", NewCMDClick);
    plain("OpenCMD", "Open", "Open file", OpenCMDClick);
    plain("SaveCMD", "Save", "Save file", Save1Click);
    plain("PrintCMD", "Print", "Print file", PrintCMDClick);
    frame_->AddAction(Main, "PrtPreviewCMD", "Preview", "Preview printer output",
                      [this] { PrtPreviewCMDClick(); });
    frame_->AddTool(Main, "RTI_PRINTSETUP");
    frame_->AddTools(Main, EditorFrame::kEditTools);
    plain("SpellCMD", "Spell", "Spell check", SpellCMDClick);
    plain("ThesaurusCMD", "Thesaurus", "Thesaurus", ThesaurusItem1Click);
    plain("SpeedButton1", "Picture", "Insert picture", Picture1Click);
    plain("SpeedButton2", "Date", "Insert date", LongDate1Click);
    plain("SpeedButton3", "Time", "Insert time", InsertTime1Click);
    frame_->AddAction(Main, "EmailCMD", "Email", "Email Document", [this] { this->EMail1Click(); });
    frame_->AddAction(Main, "FaxCMD", "Fax", "Send Fax", [this] { this->FaxCMDClick(); });
    frame_->AddTools(Format, EditorFrame::kFormatTools);
    // Both pointers are kept for the visibility settings applied at the end of this method.
    mainTool_ = &frame_->MainToolPanel();
    formatTool_ = &frame_->FormatToolPanel();

    // The tool buttons' print commands take the window's print road and the main window's
    // printer setup.
    richText_->SetPrintDialogRunner(
        [this] { return services_.printer != nullptr && this->PrintCMDClick(); });
    // The menu item is looked up each time the setup is asked for, not while the panels are built.
    // The result tells the caller whether an item was found to trigger.
    richText_->SetPrinterSetupDialog([this] {
        QAction* item = services_.menuAction ? services_.menuAction("PrinterDialog1") : nullptr;
        if (item != nullptr) item->trigger();
        return item != nullptr;
    });
    const LetterViewOptions view = services_.settings.ViewOptions();
    mainTool_->setVisible(view.MainToolBar);
    formatTool_->setVisible(view.FormatToolBar);
}

void TMemoForm::SetFlatButtons(bool flat) {
    frame_->SetFlatButtons(flat);
}

void TMemoForm::ApplyToolColors() {
    // Scheme 1 turns the green panels on; every other value turns them off.
    frame_->SetGreenPanels(services_.settings.ColorScheme() == 1);
}

void TMemoForm::EMail1Click() {
    // With no lookup function, or no item of that name, the button does nothing.
    if (QAction* item = services_.menuAction ? services_.menuAction("EMail1") : nullptr)
        item->trigger();
}

void TMemoForm::FaxCMDClick() {
    if (services_.faxDocument) services_.faxDocument();
}

// Table commands are tried first and return the frame's own result, as the font preview does. A
// name that matches nothing gives false, so the caller can tell it was not handled here.
bool TMemoForm::RunMenuItem(const std::string& handler) {
    richtext::TRtRichText& e = *richText_;
    if (EditorFrame::IsTableCommand(handler)) return frame_->TableCommand(handler);
    if (handler == "Gridlines1Click") {
        QAction* item = services_.menuAction ? services_.menuAction("Gridlines1") : nullptr;
        // When the menu item exists, its check mark decides, so menu and view agree. Without one
        // the view's own flag is flipped: gridlines showing (true) become hidden (false).
        const bool show = item != nullptr ? item->isChecked() : !e.RtfText().View().ShowGridlines;
        e.RtfText().View().ShowGridlines = show;
        // Gridlines need only a repaint here; the text is not laid out again.
        e.update();
        return true;
    }
    if (handler == "FontPreview1Click") return frame_->FontPreview();
    return false;
}

}  // namespace lks::letters

namespace lks::letters {

// Returns true only when a command was handed to runLinkCommand. A target that is no program
// command, a document not marked as the program's own, or an unset callback all give false, and
// nothing is run.
bool TMemoForm::FollowHyperlink(const std::u16string& target) {
    const LinkCommand command = LinkCommandOf(target);
    // A letter from elsewhere never drives the program through its links.
    if (command == LinkCommand::None || !programDocument_ || !services_.runLinkCommand)
        return false;
    services_.runLinkCommand(command);
    return true;
}

}  // namespace lks::letters
