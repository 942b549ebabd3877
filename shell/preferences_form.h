#pragma once

// "Larkspur Preferences" (TPrefForm): the preferences notebook of eight pages. The settings of
// the pages are loaded when the dialog is shown and stored by " &Save Changes "; " Cancel "
// puts back the few values the dialog changes in memory. The folder, icon, colour-scheme and
// address-format buttons act at once.

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "letters/font_settings.h"
#include "letters/page_numbers.h"
#include "shell/core/settings_records.h"
#include "shell/preferences_dialog.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace lks::addresses {
class TAddrFrmtObj;
class TFldObj;
class TUserDefineFormShell;
}  // namespace lks::addresses

namespace lks::letters {
class TMemoForm;
}

namespace lks::shell {

struct Globals;
class TMainForm;

class TPrefForm final : public QDialog, public PreferencesDialog {
  public:
    // The widths a format's lines may have, as " Width  " offers them.
    static constexpr std::array<int, 6> kWidths{35, 40, 45, 50, 75, 100};
    // The pages, in order, with the help context each sets (0: unchanged).
    static constexpr std::array<const char*, 8> kPageCaptions{
        "&General",       "&Documents",      "Envelope", "Mail Label",
        "Address Format", "Address Options", "Fax",      "Directories"};
    static constexpr std::array<int, 8> kPageHelpContexts{188, 355, 228, 294, 230, 262, 295, 0};
    static constexpr int kOverviewHelpContext = 187;
    // The folders of the Directories page, in the order of their buttons.
    enum class Folder { Configuration, Filters, Templates, Layouts };

    // memo: the letter window whose document the paper settings are read from and applied to;
    // null when there is none.
    TPrefForm(TMainForm& form, addresses::TAddrFrmtObj& formats, const addresses::TFldObj& names,
              letters::TMemoForm* memo);
    ~TPrefForm() override;

    // Shows the dialog modally on the page of that caption (the first page for an unknown one).
    void ShowPage(const QString& page) override;

    // The memo of format n (0 to 3): each line that names fields, by their display names
    // joined by " / ".
    QString FormatText(int format) const;
    // Format n (0 to 3) in "User Defined Address Format", shown modally.
    void RedefineClick(int format);
    void RevertClick(int format);
    void FormatChosen(int format);
    void SaveChangesCMDClick();
    void Button1Click();

    // " &Revert to Defaults " and "Use Current Settings" of the paper settings.
    void RevertCMDClick();
    void UseCurrSettingsClick();
    // " Create Icon " and " Remove Icon " for the place chosen in "  Icon Location ".
    void CreateIconClick();
    void RemoveIconClick();
    void EditHeadingClick(bool returnAddress);
    // " &Change Page Number Font " and " &Change Initial Default Font ": the font dialog with
    // the record's font; the records are written by " &Save Changes ".
    void PageNumberFontClick();
    // " Configure Spell Check ": the spell checker's set-up dialog, at once.
    void SpellSetUpClick();
    void DefaultFontClick();
    // The Directories page's buttons.
    void ChangeFolderClick(Folder folder);
    // "International Character Sets": the character-set chooser.
    void CharsetClick();
    void ColorSchemeClick();
    // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous page, wrapping round.
    void ShowNextPage(bool forward);

    QTabWidget* Pages() const { return pages_; }
    // The help context of the page shown.
    int HelpContext() const { return helpContext_; }
    // The working paper settings (twips) and the unit they are shown in (0 inch, 1 cm).
    const PageSettingsRecord& WorkingPage() const { return page_; }
    // The page-number settings and the default document font as the dialog holds them.
    const letters::TPgNumInfo& PageNumbers() const { return pageNumbers_; }
    const letters::FontSettingsRecord& DefaultFont() const { return defaultFont_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* BuildGeneralPage();
    QWidget* BuildDocumentsPage();
    QWidget* BuildEnvelopePage();
    QWidget* BuildMailLabelPage();
    QWidget* BuildAddressFormatPage();
    QWidget* BuildAddressOptionsPage();
    QWidget* BuildFaxPage();
    QWidget* BuildDirectoriesPage();
    void PageChanged(int index);
    void LoadControls();
    void ShowFormats();
    void LoadAddressFormatPage();
    void ShowPageSettings();
    // The page-number settings and the default font read again from the settings file.
    void ReadPageNumbers();
    void ReadDefaultFont();
    void ShowPageNumbers();
    void StorePageNumbers();
    // The working paper settings from the document (the settings file without one).
    void ReadPageSettings();
    void FillCoverPages();
    // " Preview ": the cover-page editor on the chosen cover page.
    void PreviewCMDClick();
    void ShowFolders();
    // Writes one setting, or a failure is shown and the dialog goes on.
    void Guarded(const std::function<void()>& action);
    void Say(const std::string& text);

    TMainForm& form_;
    letters::TMemoForm* memo_;
    Globals& g_;
    addresses::TAddrFrmtObj& formats_;
    const addresses::TFldObj& names_;
    std::unique_ptr<addresses::TUserDefineFormShell> formatShell_;
    int savedFormat_ = 3;
    int savedWidth_ = 40;
    int savedUnits_ = 0;
    bool pageChanged_ = false;
    bool loading_ = false;
    int helpContext_ = 0;
    PageSettingsRecord page_;
    letters::TPgNumInfo pageNumbers_;
    letters::FontSettingsRecord defaultFont_;
    QTabWidget* pages_;

    // General.
    QButtonGroup* wordWrap_ = nullptr;
    QButtonGroup* hints_ = nullptr;
    QCheckBox* confirmSave_ = nullptr;
    QCheckBox* confirmPrinting_ = nullptr;
    QButtonGroup* flatButtons_ = nullptr;
    QCheckBox* loadLastDocument_ = nullptr;
    QButtonGroup* createWhere_ = nullptr;
    QButtonGroup* tabs_ = nullptr;
    QGroupBox* tabsBox_ = nullptr;
    QCheckBox* hideMode_ = nullptr;
    QCheckBox* startMaximized_ = nullptr;
    QCheckBox* logFax_ = nullptr;
    QSpinBox* maxFax_ = nullptr;
    QCheckBox* logEmail_ = nullptr;
    QSpinBox* maxEmail_ = nullptr;
    QCheckBox* logEnvelope_ = nullptr;
    QSpinBox* maxEnvelope_ = nullptr;
    QCheckBox* warnBackup_ = nullptr;
    QCheckBox* builtInDialer_ = nullptr;
    QCheckBox* passwordRequired_ = nullptr;
    // Documents.
    std::array<QDoubleSpinBox*, 9> lengths_{};
    QButtonGroup* units_ = nullptr;
    QCheckBox* apply_ = nullptr;
    QButtonGroup* printingMode_ = nullptr;
    QButtonGroup* spellStart_ = nullptr;
    QCheckBox* liveSpell_ = nullptr;
    QButtonGroup* pgPrinting_ = nullptr;
    QButtonGroup* pgVAlign_ = nullptr;
    QButtonGroup* pgHAlign_ = nullptr;
    QCheckBox* pgLine_ = nullptr;
    QLineEdit* pgBefore_ = nullptr;
    QLineEdit* pgAfter_ = nullptr;
    QSpinBox* pgStart_ = nullptr;
    // Envelope and Mail Label.
    QCheckBox* overflow_ = nullptr;
    QCheckBox* shiftForLogo_ = nullptr;
    QCheckBox* confirmEnvelope_ = nullptr;
    QButtonGroup* envNoteClear_ = nullptr;
    QGroupBox* sizesBox_ = nullptr;
    QButtonGroup* usMetric_ = nullptr;
    QWidget* envelopeSizesPanel_ = nullptr;
    QWidget* labelSizesPanel_ = nullptr;
    QCheckBox* confirmLabel_ = nullptr;
    QCheckBox* printAddressHeading_ = nullptr;
    QCheckBox* printReturnHeading_ = nullptr;
    QCheckBox* saveHeadings_ = nullptr;
    QCheckBox* centerHorizontally_ = nullptr;
    QCheckBox* centerVertically_ = nullptr;
    QCheckBox* saveCentering_ = nullptr;
    QGroupBox* defLabelBox_ = nullptr;
    QButtonGroup* defLabel_ = nullptr;
    QCheckBox* smallBarcodes_ = nullptr;
    // Address Format.
    QButtonGroup* formatChoice_ = nullptr;
    QButtonGroup* widthChoice_ = nullptr;
    std::array<QPlainTextEdit*, 4> memos_{};
    // Address Options.
    QCheckBox* autoZip_ = nullptr;
    QButtonGroup* refDate_ = nullptr;
    QCheckBox* initial_ = nullptr;
    QCheckBox* comma_ = nullptr;
    QButtonGroup* whenToUse_ = nullptr;
    QCheckBox* refDateOnEdit_ = nullptr;
    QButtonGroup* blankLines_ = nullptr;
    QCheckBox* deliveryPoint_ = nullptr;
    QCheckBox* humanReadable_ = nullptr;
    // Fax.
    QButtonGroup* whichFax_ = nullptr;
    QCheckBox* coverPage_ = nullptr;
    QComboBox* coverPages_ = nullptr;
    // Directories.
    std::array<QLabel*, 4> folders_{};
};

}  // namespace lks::shell
