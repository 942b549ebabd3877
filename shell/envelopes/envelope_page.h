#pragma once

// The Envelopes tab as a design surface for one envelope: the preview laid out from the
// current envelope type, the choice of envelope, the address box's commands, the print
// switches, the note line, and moving and sizing the items with the move frame. Every change
// of position, flag or note is written at once into the envelope types and their file.

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "labels/envelope_type.h"
#include "labels/envelope_types.h"
#include "shell/envelopes/block_font.h"
#include "shell/envelopes/envelope_preview_layout.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QListWidget;
class QMenu;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace lks::shell {

struct Globals;
class LabelKindServices;
class TMainForm;
class TMyStretchMove;
class TLayoutListForm;

class EnvelopePage final : public QObject {
  public:
    // The items of the preview in the order the move commands number them.
    enum class Item : std::uint8_t {
        Return = 0,
        Address = 1,
        Logo = 2,
        Note = 3,
        Barcode = 4,
        None = 5
    };
    enum class CaseChange : std::uint8_t { Upper, Lower, Mixed };

    // Takes over the main window's envelope controls and registers the tab's commands; the
    // window's create handler runs the page's set-up and first load through them.
    explicit EnvelopePage(TMainForm& form);
    ~EnvelopePage() override;

    // --- The page ---
    void Setup();
    void Load();
    void RefreshEnvelopeCopy();
    void LayoutEnvelopePreview();
    // Re-reads the envelope types of the unit system now in force.
    void ApplyUnits();
    void ChooseEnvelope(int number);
    const labels::EnvelopeTypeRecord& Current() const { return current_; }
    labels::EnvelopeTypes& Types() { return types_; }
    const EnvelopePreviewLayout& Layout() const { return layout_; }

    // --- The address box ---
    void ClearAddress(bool fromToolbar);
    void CopyAddress();
    void PasteAddress();
    void ChangeCase(CaseChange change);
    // 0 left, 1 right, 2 centre.
    void Justify(std::uint8_t justification);
    void FitAddressBox();
    void FitReturnBox();

    // --- Print switches and the note ---
    void SwitchClicked(QCheckBox* box);
    void NoteChosen(int index);

    // --- Moving and sizing ---
    Item MovingItem() const { return moving_; }
    void StartMove(Item item);
    void StartLogoResize();
    // The frame's mouse-up: the item's new place (or the logo's new size) is stored.
    void FinishMove();
    // Leaves move mode without storing a position (a click on the preview, Escape, another
    // envelope).
    void CancelMove();
    void RestoreDefaultPositions();
    void FlipOutline();
    void FlipShiftForLogo();
    // "Select Logo for: ..." and the logo's stored file and size.
    void ChooseLogo();
    // After the return-address form's OK: the chosen return address (RETURNADDRESS
    // "DEFAULT") is stored with the envelope and shown.
    void ReturnAddressChosen();
    // The logo as the preview shows it and envelopes print it: the envelope's logo file, else
    // the program's default logo, which is drawn when the logo first shows or prints.
    QPixmap LogoPicture();
    // " ... Envelope": the current envelope button's caption, for the forms' captions.
    QString EnvelopeCaption() const;

    // --- Set-up dialogs ---
    void ShowFeedForm();
    void ShowFeedAdjustments();
    void ShowTextMargins();
    void ShowNewEnvelope();
    void ShowEnvelopeName();
    void ShowFonts();
    void ChooseEnvelopePrinter();
    // "Edit Note List": the note-list editor, then the note box again from the file.
    void EditNoteList();
    // "&Address Font", "&Return Address Font", "&Note Font": the block's font from the font
    // dialog, stored with the envelope.
    void ChangeBlockFont(Item item);

    // --- The prefix list ---
    // " Add Prefix ": shows the list, or hides it when it shows.
    void TogglePrefixList();
    // The selected prefix in front of the caret's line (line 1 or 2, any other line counts as
    // the first).
    void ApplyPrefix();
    // The navigator's buttons: the first, previous, next or last address of the table (in
    // database mode) or of the address book; the address box takes its lines.
    enum class Step : std::uint8_t { First, Prior, Next, Last };
    void Navigate(Step step);
    // "&Save to Address Book": the address as a new address-book entry.
    void SaveToAddressBook();
    // The pop-up menu of a preview item, as shown at a right click.
    std::unique_ptr<QMenu> PopupMenu(Item item);
    // The pop-up menu of envelope button 1 to 4 ("PopupBusiness" ... "PopupCard"): its Save
    // Current Layout and Load Layout choose that envelope first.
    std::unique_ptr<QMenu> EnvelopeButtonMenu(int number);
    // Runs a set-up dialog in place of showing it modally (tests); unset, dialogs are shown.
    std::function<void(QDialog&)> DriveDialog;
    // The font dialog; replaceable (tests).
    std::function<std::optional<BlockFont>(const BlockFont&)> ChooseFont;

    // --- Layouts ---
    // "Save Current Layout": asks a name and saves the current envelope under it.
    void SaveCurrentLayout();
    // "Load Layout for Current Envelope": the layout list form, run modally or by `drive`.
    void LoadLayout(const std::function<void(TLayoutListForm&)>& drive = {});
    TMyStretchMove& Frame() { return *frame_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void RegisterCommands();
    void SaveTypes();
    void SetSwitchesQuietly();
    void ShowBarcodeFor(const QStringList& lines);
    QStringList AddressLines() const;
    void SetAddressLines(const QStringList& lines);
    void FitBox(QWidget& box, const QStringList& lines, int mostLines);
    void EnterMoveMode();
    void LeaveMoveMode();
    void SetOutline(bool on);
    bool OutlineOn() const;
    QWidget* ItemWidget(Item item) const;
    labels::EnvelopeTypeRecord& Record();
    void FlipShiftTo(bool shift);
    struct EnvelopeFormContext FormContext();
    // Shows the dialog modally, or hands it to DriveDialog; true when it closed with OK.
    bool RunDialog(QDialog& dialog);
    void LoadNotes();
    void DrawPendingLogo();
    void InstallPopupMenus();
    // After a dialog that saved the envelope types: read them again and show the envelope.
    void ReloadTypes();

    TMainForm& form_;
    Globals& g_;
    // The label services told of the feed form, told again when the page goes.
    LabelKindServices* feedFormServices_ = nullptr;
    labels::EnvelopeTypes types_;
    labels::EnvelopeTypeRecord current_{};
    EnvelopePreviewLayout layout_{};
    Item moving_ = Item::None;
    bool resizingLogo_ = false;
    bool quietSwitches_ = false;
    bool defaultLogoPending_ = false;
    // Move mode shows sample contents; the real address waits in savedAddress_.
    bool samplesShown_ = false;
    std::array<PreviewPoint, 5> savedPlaces_{};
    int savedLogoWidth_ = 0;
    int savedLogoHeight_ = 0;
    QStringList savedAddress_;

    QWidget* backdrop_;
    QWidget* face_;
    QTextEdit* address_;
    QPlainTextEdit* return_;
    QLineEdit* note_;
    QLabel* logo_;
    QLabel* barcode_;
    QWidget* noReturnCover_;
    QComboBox* noteBox_;
    QCheckBox* useReturn_;
    QCheckBox* useLogo_;
    QCheckBox* useBarcode_;
    QListWidget* prefixes_;
    TMyStretchMove* frame_;
};

// The page of the window, made and registered once; null before.
EnvelopePage* FindEnvelopePage(TMainForm& form);
EnvelopePage& RegisterEnvelopePage(TMainForm& form);

}  // namespace lks::shell
