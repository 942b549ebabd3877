#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
}
namespace lks::letters {
class EditorFrame;
}

namespace lks::fax {

struct CoverPageFormServices {
    platform::Dialogs& dialogs;
    std::filesystem::path faxBooksDir;
    // The main window's name prompt for "Save Cover Page As", prefilled; nothing when
    // cancelled.
    std::function<std::optional<std::string>(const std::string& preset)> askName;
    // Moves a file to the desktop's trash; the freedesktop trash when not given.
    std::function<bool(const std::string& file)> moveToTrash;
    // The program's printer; null: the page does not print.
    platform::PrinterDevice* printer = nullptr;
    // The document window's letterhead chooser: the chosen letterhead's file, empty when the
    // user chose none.
    std::function<std::string()> chooseLetterhead = {};
    // The document window's spell check and thesaurus, run on the page's editor; false when
    // they could not run or the user cancelled.
    std::function<bool(richtext::TRtCustomRtfEdit& editor)> spellCheck = {};
    std::function<bool(richtext::TRtCustomRtfEdit& editor)> thesaurus = {};
    // The document window's picture folder, where the picture dialog opens; the folder of
    // a chosen picture becomes it.
    std::function<std::string()> pictureFolder = {};
    std::function<void(const std::string& folder)> setPictureFolder = {};
    // The program's printer setup; true when confirmed.
    std::function<bool(platform::PrinterDevice& printer, QWidget* parent)> printerSetup = {};
    // The toolbar's buttons are flat (VIEW OPTIONS "Tool Bar Appearance").
    bool flatButtons = true;
};

// The cover-page editor " Create Fax Cover Page": a rich-text page with placeholders that
// a send fills in, kept as ".cvr" files in the fax books folder.
class TCoverPgForm : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kHelpContext = 326;

    explicit TCoverPgForm(CoverPageFormServices services, QWidget* parent = nullptr);
    ~TCoverPgForm() override;

    // The current file (full path); "Untitled" for a new page.
    const std::filesystem::path& FileName() const { return fileName_; }
    void SetFileName(std::filesystem::path file) { fileName_ = std::move(file); }
    richtext::TRtCustomRtfEdit& Editor() { return *editor_; }
    // The editor with its tool panels, rulers and word-processor dialogs.
    letters::EditorFrame& Frame() { return *frame_; }

    // Loads the current file into the editor.
    bool LoadCoverPage();
    // Note mode: the filled page of a send, shown to type a note at its end; " &Continue "
    // closes it and nothing is saved.
    void StartNote(std::string_view rtf);
    bool NoteMode() const { return noteMode_; }
    // The page as RTF.
    std::string Rtf();
    void NewCMDClick();
    void OpenCMDClick();
    void SaveCoverSheet1Click();
    void SaveAsClick();
    void InsertClick(const QString& placeholder);
    // Pops up the placeholders under the " Insert Field " button.
    void InsertCMDClick();
    // Puts a chosen letterhead at the top of the page; the page keeps its own paper and
    // margins. False when none was chosen or it could not be read.
    bool LHeadCMDClick();
    // The print dialog, then the chosen pages; false when cancelled or the printer failed.
    bool PrintCMDClick();
    bool SpellCMDClick();
    bool ThesaurusCMDClick();
    void UndoCMDClick();
    // The picture dialog, then the picture at the caret, at most six inches wide.
    bool SpeedButton3Click();
    bool InsertPicture1Click();
    // Moves a chosen cover page to the desktop's trash.
    void DeleteCoverSheet1Click();

    // The editor's page: a letter page with the cover page's margins.
    static constexpr int32_t kPageWidth = 12240;
    static constexpr int32_t kPageHeight = 15840;
    static constexpr int32_t kSideMargin = 1880;
    static constexpr int32_t kTopBottomMargin = 1440;

  protected:
    // Closing asks to save a modified page.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

  private:
    bool AskSaveFirst();
    void SaveCoverPage();
    void ShowCaption();
    void Message(const std::string& text);
    void SetUpPage();
    void BuildPanels();
    void BuildMenus(QVBoxLayout& layout);

    CoverPageFormServices services_;
    std::filesystem::path fileName_ = "Untitled";
    bool noteMode_ = false;
    QWidget* toolbar_;
    QWidget* memo_;
    QWidget* pnlAddNote_;
    letters::EditorFrame* frame_;
    richtext::TRtCustomRtfEdit* editor_;
    QMenu* mnuInsert_;
    // The open dialog's title; "Select a Cover Sheet to Delete" once a page was deleted.
    std::string openTitle_ = "Open Cover Page";
};

}  // namespace lks::fax
