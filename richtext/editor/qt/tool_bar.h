#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/small_set.h"
#include "richtext/editor/qt/custom_tool_panel.h"
#include "richtext/editor/qt/tool_panel.h"
#include "richtext/editor/tool_control.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QToolButton;

namespace lks::richtext {

// The combo boxes the toolbar can show.
enum class TRtTbListbox : uint8_t {
    SelFontName,
    SelFontSize,
    SelFontColor,
    SelBackgroundColor,
    SelStyle,
    SelParColor
};
// The character style and alignment icons.
enum class TRtTbIcon : uint8_t {
    SelNormal,
    SelBold,
    SelItalic,
    SelUnder,
    SelHyperLink,
    SelStrikeOut,
    SelSuper,
    SelSub,
    SelHidden,
    SelProtected,
    SelRTFCode,
    SelLeft,
    SelRight,
    SelBlock,
    SelCenter
};
// The file, view and print icons.
enum class TRtTbIcon2 : uint8_t {
    SelExit,
    SelNew,
    SelOpen,
    SelSave,
    SelClose,
    SelPrint,
    SelPrintSetup,
    SelFitWidth,
    SelFitHeight,
    SelZoomIn,
    SelZoomOut,
    SelNextPage,
    SelPriorPage
};
// The record navigation icons.
enum class TRtTbIcon3 : uint8_t {
    SelToStart,
    SelNext,
    SelPrev,
    SelToEnd,
    SelEdit,
    SelAdd,
    SelDel,
    SelCancel,
    SelPost
};
// The edit icons.
enum class TRtTbIcon4 : uint8_t {
    SelUndo,
    SelCopy,
    SelCut,
    SelPaste,
    SelSelAll,
    SelHideSel,
    SelFind,
    SelReplace,
    SelSpellCheck
};
// The table icons.
enum class TRtTbIcon5 : uint8_t {
    SelCreateTable,
    SelSelRow,
    SelInsRow,
    SelDelRow,
    SelInsCol,
    SelDelCol,
    SelSelCol,
    SelSplitCell,
    SelCombineCell,
    SelBAllOff,
    SelBAllOn,
    SelBInner,
    SelBOuter,
    SelBLeft,
    SelBRight,
    SelBTop,
    SelBBottom
};
// The outline and paragraph icons.
enum class TRtTbIcon6 : uint8_t {
    SelBullets,
    SelNumbers,
    SelNextLevel,
    SelPriorLevel,
    SelParProtect,
    SelParKeep
};

using TwpTbListboxen = platform::SmallSet<TRtTbListbox, uint32_t>;
using TwpTbIcons = platform::SmallSet<TRtTbIcon, uint32_t>;
using TwpTbIcons2 = platform::SmallSet<TRtTbIcon2, uint32_t>;
using TwpTbIcons3 = platform::SmallSet<TRtTbIcon3, uint32_t>;
using TwpTbIcons4 = platform::SmallSet<TRtTbIcon4, uint32_t>;
using TwpTbIcons5 = platform::SmallSet<TRtTbIcon5, uint32_t>;
using TwpTbIcons6 = platform::SmallSet<TRtTbIcon6, uint32_t>;

// A tool control that builds its own buttons and combo boxes from sets of wanted commands,
// lays them out in rows with gaps between the command groups and sends the choices to the
// linked editor.
class TRtToolBar final : public TRtCustomToolPanel {
    Q_OBJECT

  public:
    static constexpr int kMaxIcons = 89;

    // One command of the bar and the button made for it.
    struct IconEntry {
        std::string Name;
        int Id = 0;
        int Group = 0;
        int Number = 0;
        QPointer<QToolButton> Button;
    };

    using SelectionHandler =
        std::function<void(TRtToolBar&, uint8_t& kind, const std::string& text, int number)>;
    using IconSelectionHandler = std::function<void(
        TRtToolBar&, uint8_t& kind, const std::string& name, int group, int number, int id)>;

    explicit TRtToolBar(QWidget* parent = nullptr);
    ~TRtToolBar() override;

    // ------------------------------------------------------------ what it shows
    TwpTbListboxen ListBoxes() const { return listBoxes_; }
    void SetListBoxes(TwpTbListboxen set);
    TwpTbIcons StatusIcons() const { return statusIcons_; }
    void SetStatusIcons(TwpTbIcons set);
    TwpTbIcons2 ActionIcons() const { return actionIcons_; }
    void SetActionIcons(TwpTbIcons2 set);
    TwpTbIcons3 DatabaseIcons() const { return databaseIcons_; }
    void SetDatabaseIcons(TwpTbIcons3 set);
    TwpTbIcons4 EditIcons() const { return editIcons_; }
    void SetEditIcons(TwpTbIcons4 set);
    TwpTbIcons5 TableIcons() const { return tableIcons_; }
    void SetTableIcons(TwpTbIcons5 set);
    TwpTbIcons6 OutlineIcons() const { return outlineIcons_; }
    void SetOutlineIcons(TwpTbIcons6 set);
    // The icons a print preview shows.
    void InitButtons();

    bool KeepGroupsTogether() const { return keepGroupsTogether_; }
    void SetKeepGroupsTogether(bool value) { keepGroupsTogether_ = value; }
    int WidthBetweenGroups() const { return widthBetweenGroups_; }
    void SetWidthBetweenGroups(int pixels);
    // Each font of the font box drawn in its own face.
    bool ShowFont() const { return showFont_; }
    void SetShowFont(bool on);
    // The fonts the font box lists: the printer's or the screen's.
    TFontSelChoice FontChoice() const { return fontChoice_; }
    void SetFontChoice(TFontSelChoice value);
    int FontSizeFrom() const { return fontSizeFrom_; }
    void SetFontSizeFrom(int value) { fontSizeFrom_ = value; }
    int FontSizeTo() const { return fontSizeTo_; }
    void SetFontSizeTo(int value) { fontSizeTo_ = value; }
    bool FlatButtons() const { return flatButtons_; }
    void SetFlatButtons(bool value) { flatButtons_ = value; }
    // Lines "RTI_" + key + "=" + text; an empty text turns the hint off.
    const QStringList& Hints() const { return hints_; }
    void SetHints(QStringList value) { hints_ = std::move(value); }
    // The plain control the choices are applied to as well.
    const QPointer<QWidget>& UpdateObject() const { return updateObject_; }
    void SetUpdateObject(QPointer<QWidget> value) { updateObject_ = std::move(value); }
    // The object name of a control beside the toolbar (a child of its parent) that gets every
    // choice too; cleared when no such control is found.
    const QString& UpdateObjectName() const { return updateObjectName_; }
    void SetUpdateObjectName(QString value) { updateObjectName_ = std::move(value); }

    void SetOnSelection(SelectionHandler value) { onSelection_ = std::move(value); }
    void SetOnIconSelection(IconSelectionHandler value) { onIconSelection_ = std::move(value); }

    // ------------------------------------------------------------ built state
    const std::vector<IconEntry>& Icons() const { return icons_; }
    QToolButton* ButtonOf(int group, int number) const;
    QComboBox* Combo(TRtTbListbox box) const;
    // The hint of a key ("Bold", "FontSelection"); empty: no hint.
    QString HintOf(const QString& key) const;
    // Builds the icon table, the buttons and the combo boxes from the sets.
    void Rebuild();
    // Lays the combo boxes and buttons out in rows.
    void ArrangeButtons();
    // A click on one of the toolbar's buttons or a choice in one of its combo boxes.
    void ItemClick(QObject* sender);
    // Applies a choice to a plain edit, label or panel.
    void ApplyToControl(QWidget& control, uint8_t kind, const std::string& text, int number);

    bool SelectButton(int id, int group, int number) override;
    bool DeselectButton(int id, int group, int number) override;
    bool EnableButton(int id, int group, int number, bool enable) override;
    void UpdateComboValue(int kind, std::string_view text, int number) override;

  protected:
    // May change the command a button sends; nothing here.
    virtual void MapIconCommand(int& group, int& number) {
        (void)group;
        (void)number;
    }
    void LinkChildren(TRtToolTarget* editor) override;
    void SetControlEnabled(bool enabled) override { setEnabled(enabled); }
    void DoResize() override;
    void TrueTypeOnlyChanged() override { Rebuild(); }

  private:
    void AddIcon(int group, int number);
    void BuildCombos();
    QComboBox* MakeCombo(int tag, const char* name, const char* hintKey);
    void SetHint(QWidget& control, const QString& key);
    // The choice applied to the control named UpdateObjectName as well.
    void ApplyToNamedControl(uint8_t kind, const std::string& text, int number);
    int ButtonSize() const;

    TwpTbListboxen listBoxes_;
    TwpTbIcons statusIcons_;
    TwpTbIcons2 actionIcons_;
    TwpTbIcons3 databaseIcons_;
    TwpTbIcons4 editIcons_;
    TwpTbIcons5 tableIcons_;
    TwpTbIcons6 outlineIcons_;
    int widthBetweenGroups_ = 4;
    TFontSelChoice fontChoice_ = TFontSelChoice::fsPrinterFonts;
    QString updateObjectName_;
    bool showFont_ = false;
    std::vector<IconEntry> icons_;
    QButtonGroup* alignGroup_;
    bool rebuilding_ = false;
    bool arranged_ = false;
    bool keepGroupsTogether_ = true;
    int fontSizeFrom_ = 8;
    int fontSizeTo_ = 72;
    bool flatButtons_ = true;
    QStringList hints_;
    QPointer<QWidget> updateObject_;
    SelectionHandler onSelection_;
    IconSelectionHandler onIconSelection_;
};

}  // namespace lks::richtext
