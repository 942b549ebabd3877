#pragma once

// What the report windows share: the editor the report is built in, with the letter window's
// format panel for editing the report by hand, the progress panel, the status bar, printing (all
// pages, a page range, or the pages one by one from the last), saving as RTF and the report font.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "platform/dialogs.h"
#include "reports/report_text.h"
#include "reports/report_walk.h"
#include "richtext/editor/qt/rich_text.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QVBoxLayout;
class QHBoxLayout;

namespace lks::letters {
class EditorFrame;
}  // namespace lks::letters
namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::reports {

// The report font as the settings file keeps it, with its face name.
struct NamedReportFont {
    std::string Name = "Arial";
    ReportFont Font;
};

struct ReportWindowServices {
    platform::Dialogs& dialogs;
    // The program's printer; null: the window does not print.
    platform::PrinterDevice* printer = nullptr;
    // The report font under "REPORT FONTS" and the window's key.
    std::function<NamedReportFont()> loadFont;
    std::function<void(const NamedReportFont&)> saveFont;
    // The three-button question: 1 for the first button, 2 for the second, 0 otherwise.
    std::function<int(const std::string& message, const std::string& first,
                      const std::string& second)>
        askThreeButtons;
    // The character-set chooser over the window; null: no "Select Character Set" item.
    std::function<void(QWidget* parent)> selectCharacterSet;
    // The font character set the report's fonts are tagged with; null: none.
    std::function<int32_t()> characterSet;
    // The page layout dialog over the editor: true when it changed the page on OK; null: no
    // "&Page Setup" item.
    std::function<bool(richtext::TRtCustomRtfEdit& editor, QWidget* parent)> pageSetup;
};

class ReportWindow : public QDialog {
    Q_OBJECT

  public:
    ReportWindow(ReportWindowServices services, const char* name, const char* caption,
                 const char* banner, QWidget* parent);
    ~ReportWindow() override;

    richtext::TRtRichText& Editor() { return *editor_; }
    // The editor with its format panel, the letter window's.
    letters::EditorFrame& Frame() { return *frame_; }
    const NamedReportFont& Font() const { return font_; }
    void SetFont(const NamedReportFont& font) { font_ = font; }

    // " &Print ": the print dialog, then the chosen pages; "generate report first" without a
    // report. Answers whether anything printed.
    bool PrintCMDClick();
    // Every page as a print job of its own, from the last to the first.
    bool PrintReverseClick();
    // "&Save Report": the report as an RTF file.
    void SaveReportClick();
    // Page, line and date on the status bar.
    void UpdateStatusBar();
    // "Select Character Set": the chooser, then the font at the caret takes the set.
    void SelectCharacterSetClick();
    // "&Find" and "&Replace": the editor's modeless search dialog.
    void FindClick();
    void ReplaceClick();
    // "&Page Setup": the page layout dialog on the editor.
    void PageSetupClick();

  protected:
    // The report attribute's build: a report text over the editor, inside a text build, with
    // the progress panel and the hourglass, ended (also on failure) with the caret at the
    // start and the document formatted.
    void Build(const std::function<void(ReportText&, const ReportProgress&)>& build);
    bool HasReport() const;
    void Say(const std::string& text);
    bool Ask(platform::MessageKind kind, const std::string& text, const std::string& title = {});
    // Shows the font dialog; false when cancelled.
    bool ChooseFont();
    // Adds "Select Character Set" to the Format menu when the program offers the chooser.
    void AddCharacterSetItem();
    // Adds "&Page Setup" to the Format menu when the program offers the dialog.
    void AddPageSetupItem();
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

    ReportWindowServices services_;
    QMenuBar* menus_;
    QMenu* fileMenu_;
    QMenu* formatMenu_;
    // "&Help", kept the last item of the menu bar.
    QAction* help_ = nullptr;
    QHBoxLayout* buttons_;
    QVBoxLayout* layout_;

  private:
    void ShowProgress(const std::string& text);
    // Tags the font at the caret with the character set in force (saved RTF names it).
    void TagCharacterSet();
    letters::EditorFrame* frame_;
    richtext::TRtRichText* editor_;
    QLabel* warning_;
    QLabel* pageItem_;
    QLabel* lineItem_;
    QLabel* dateItem_;
    NamedReportFont font_;
};

}  // namespace lks::reports
