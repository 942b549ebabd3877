#pragma once

// The letterhead editor: a small word processor whose document is saved as a letterhead
// (description + ".LHD" in the template folder), with pictures, date and time fields. Its
// format panel, ruler, keys and picture pop-up are the editor frame's.

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class QMenuBar;

namespace lks::platform {
class Dialogs;
class PrinterDevice;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
}
namespace lks::letters {

class EditorFrame;
class LetterQuestions;

struct LetterheadEditorServices {
    std::filesystem::path templateFolder;
    std::filesystem::path logoFolder;
    platform::Dialogs& dialogs;
    LetterQuestions& shellDialogs;
    // Where " &Print  Test " prints; null: the button says it cannot.
    platform::PrinterDevice* printer = nullptr;
    // Tool buttons raised only under the mouse.
    bool flatButtons = true;
    // The international character set, tagged on the font of every attribute change.
    bool useInternationalCharSet = false;
    std::int32_t internationalCharSet = 0;
};

class TWPletterheadForm final : public QDialog {
  public:
    explicit TWPletterheadForm(LetterheadEditorServices services, QWidget* parent = nullptr);
    ~TWPletterheadForm() override;

    static constexpr int kHelpContext = 16;
    // The size of new text, in points.
    static constexpr int kDefaultFontSize = 11;

    richtext::TRtCustomRtfEdit& Editor() { return *wp1_; }
    EditorFrame& Frame() { return *frame_; }
    const std::string& LastFile() const { return lastFile_; }

    // " &Insert Picture ": asks for a picture file and inserts it 720 twips wide.
    bool InsertPictureClick();
    // Inserts the picture file; false after the error was shown.
    bool InsertPictureFile(const std::string& file);
    // " &Save Letterhead ": asks for the description; false when cancelled or failed.
    bool SaveLetterheadClick();
    // Saves under the description, asking before it replaces a letterhead.
    bool SaveAs(const std::string& description);
    // " &Load Letterhead ".
    bool LoadLetterheadClick();
    bool LoadFile(const std::string& file);
    // " &Clear Letterhead  ".
    void ClearClick();
    // " &Print  Test ".
    void PrintTestClick();
    // "Auto &Date Field", "Auto &Time Field".
    void InsertDateField();
    void InsertTimeField();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void ShowError(const std::string& text);

    LetterheadEditorServices services_;
    EditorFrame* frame_;
    richtext::TRtCustomRtfEdit* wp1_;
    std::string lastFile_;
    bool centred_ = false;
};

// Inserts a field the editor works out when it paints: "DATE" or "TIME".
void InsertAutoField(richtext::TRtCustomRtfEdit& editor, const char* name);
// Answers a "DATE" field (exact case) with today's long date; other fields as the engine
// does.
void AnswerDateField(richtext::TRtCustomRtfEdit& editor);

}  // namespace lks::letters
