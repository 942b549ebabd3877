/*
 * Builds a letter editor inside a host widget, with two tool panels, rulers and an optional status
 * bar around a rich text control, and runs the dialog, picture, key and zoom commands on it. The
 * constructor creates and links the widgets; AddTool and AddAction then fill the panels, and
 * LayOut places everything in the host's layout. Key presses in the editor and the first showing
 * of a panel come back through eventFilter. Dialog forms go through RunModal, so a runner held in
 * modalRunner_ can replace the normal exec. Code that edits the text directly asks BeginChange
 * first and ends with DoChange, and Changed passes on table and picture insertions.
 */
#include "letters/editor_frame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cassert>
#include <filesystem>
#include <utility>

#include "letters/conv_bmp.h"
#include "letters/dialogs/borders_dialog.h"
#include "letters/dialogs/page_layout_dialog.h"
#include "letters/dialogs/paragraph_format_dialog.h"
#include "letters/dialogs/table_select.h"
#include "letters/font_dialog.h"
#include "letters/font_settings.h"
#include "platform/color.h"
#include "platform/dialogs.h"
#include "platform/qt/glyph_buttons.h"
#include "platform/qt/qt_color.h"
#include "richtext/document/text_object.h"
#include "richtext/editor/object_env.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/ruler.h"
#include "richtext/editor/qt/status_bar.h"
#include "richtext/editor/qt/tool_panel.h"

namespace lks::letters {

namespace {

using richtext::TRtComboBoxStyle;

// Bare numbers without a percent sign, because the zoom box's handler turns the chosen text into a
// number with toInt.
constexpr const char* kZoomItems[] = {"25",  "50",  "75",  "90",  "100",
                                      "110", "125", "150", "175", "200"};

// The picture of each button: a name of the desktop's icon theme, or, where themes have none,
// a few letters drawn as the picture.
struct ButtonPicture {
    // Compared with the button's object name. Each row fills exactly one of theme and letters;
    // letters is looked at only when theme is null, so a row with neither would give a blank
    // picture.
    const char* button;
    const char* theme;
    const char* letters;
};
constexpr ButtonPicture kButtonPictures[] = {
    {"NewCMD", "document-new", nullptr},
    {"OpenCMD", "document-open", nullptr},
    {"SaveCMD", "document-save", nullptr},
    {"PrintCMD", "document-print", nullptr},
    {"PrtPreviewCMD", "document-print-preview", nullptr},
    {"RTI_PRINTSETUP", "document-page-setup", nullptr},
    {"RTI_CUT", "edit-cut", nullptr},
    {"RTI_COPY", "edit-copy", nullptr},
    {"RTI_PASTE", "edit-paste", nullptr},
    {"RTI_FIND", "edit-find", nullptr},
    {"RTI_REPLACE", "edit-find-replace", nullptr},
    {"RTI_SelAll", "edit-select-all", nullptr},
    {"RTI_HideSel", "edit-clear", nullptr},
    {"UndoCMD", "edit-undo", nullptr},
    {"SpellCMD", "tools-check-spelling", nullptr},
    {"ThesaurusCMD", "accessories-dictionary", nullptr},
    {"SpeedButton1", "insert-image", nullptr},
    {"SpeedButton2", "x-office-calendar", nullptr},
    {"SpeedButton3", "appointment-soon", nullptr},
    {"EmailCMD", "mail-send", nullptr},
    {"FaxCMD", "document-send", nullptr},
    {"RTI_LEFT", "format-justify-left", nullptr},
    {"RTI_CENTER", "format-justify-center", nullptr},
    {"RTI_JUSTIFIED", "format-justify-fill", nullptr},
    {"RTI_RIGHT", "format-justify-right", nullptr},
    {"RTI_SUB", nullptr, "x\u2082"},
    {"RTI_ITALIC", "format-text-italic", nullptr},
    {"RTI_BOLD", "format-text-bold", nullptr},
    {"RTI_UNDER", "format-text-underline", nullptr},
    {"RTI_STRIKEOUT", "format-text-strikethrough", nullptr},
    {"RTI_SUPER", nullptr, "x\u00b2"},
    {"RTI_BULLETS", "view-list-bullet", nullptr},
    {"RTI_NUMBERS", "view-list-ordered", nullptr},
    {"RTI_TABLE", nullptr, "\u25a6"},
};

// The buttons linked to the editor: they run its tool commands by group and number.
struct LinkedTool {
    // The name serves three times: AddTool finds the row by it, the button gets it as object name,
    // and GivePicture finds the picture by that object name. Renaming one here needs the same
    // change in kButtonPictures and in the tool lists.
    const char* name;
    int group;
    int number;
    const char* text;
    const char* hint;
};
constexpr LinkedTool kLinkedTools[] = {
    {"RTI_PRINTSETUP", richtext::kToolView, 2, "Setup", "Printer setup"},
    {"RTI_CUT", richtext::kToolEdit, 2, "Cut", "Cut selected text"},
    {"RTI_COPY", richtext::kToolEdit, 1, "Copy", "Copy selected text"},
    {"RTI_PASTE", richtext::kToolEdit, 3, "Paste", "Paste selected text"},
    {"RTI_FIND", richtext::kToolEdit, 6, "Find", "Find text"},
    {"RTI_REPLACE", richtext::kToolEdit, 7, "Replace", "Replace text"},
    {"RTI_SelAll", richtext::kToolEdit, 4, "All", "Select all"},
    {"RTI_HideSel", richtext::kToolEdit, 5, "None", "Unselect"},
    {"UndoCMD", richtext::kToolEdit, 9, "Undo", "Undo last action"},
    {"RTI_LEFT", richtext::kToolAlign, 1, "Left", "Left aligned"},
    {"RTI_CENTER", richtext::kToolAlign, 4, "Center", "Centered Text"},
    {"RTI_JUSTIFIED", richtext::kToolAlign, 3, "Justify", "Justified Text"},
    {"RTI_RIGHT", richtext::kToolAlign, 2, "Right", "Right aligned"},
    {"RTI_SUB", richtext::kToolStyle, 8, "Sub", "Subscript"},
    {"RTI_ITALIC", richtext::kToolStyle, 3, "I", "Italic"},
    {"RTI_BOLD", richtext::kToolStyle, 2, "B", "Bold"},
    {"RTI_UNDER", richtext::kToolStyle, 4, "U", "Underline"},
    {"RTI_STRIKEOUT", richtext::kToolStyle, 6, "S", "Strike out"},
    {"RTI_SUPER", richtext::kToolStyle, 7, "Super", "Superscript"},
    {"RTI_BULLETS", richtext::kToolOutline, 1, "Bullets", "Bullets"},
    {"RTI_NUMBERS", richtext::kToolOutline, 2, "1.2.3", "Numbers"},
    {"RTI_TABLE", richtext::kToolTable, 1, "Table", "Insert a table"},
};

struct ComboTool {
    const char* name;
    TRtComboBoxStyle style;
    int width;
};
// cmboZoom is the only cbsStandard row, and AddTool takes that style as the sign to fill in the
// zoom items and connect the zoom handler. Another row of that style would become a zoom box too
// and take over zoomBox_.
constexpr ComboTool kComboTools[] = {
    {"cmboFontName", TRtComboBoxStyle::cbsScreenFonts, 160},
    {"cmboFontSize", TRtComboBoxStyle::cbsFontSize, 56},
    {"cmboFontColor", TRtComboBoxStyle::cbsColor, 56},
    {"cmboFontBkColor", TRtComboBoxStyle::cbsBKColor, 56},
    {"cmboZoom", TRtComboBoxStyle::cbsStandard, 64},
};

QIcon LetterIcon(const QString& letters) {
    // Drawn at 32 pixels and shown at the 16 that GivePicture sets, so the letters are scaled
    // down. The transparent fill is needed because a new pixmap's contents are undefined.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(QColor(0x2e, 0x34, 0x36));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}

// Gives the button its picture; a button without one keeps showing its words. A picture the
// window gave the button itself stays (the button is still sized as for the frame's own).
void GivePicture(QToolButton& button) {
    const QString name = button.objectName();
    for (const ButtonPicture& picture : kButtonPictures) {
        if (name != picture.button) continue;
        const QIcon icon = picture.theme != nullptr ? platform::ThemeIcon(picture.theme)
                                                    : LetterIcon(QString(picture.letters));
        // The desktop's theme may lack the icon. The button then keeps its words and its wider
        // size, because the icon-only style and the fixed 24 by 24 size are set only below.
        if (icon.isNull()) return;
        if (button.icon().isNull()) button.setIcon(icon);
        button.setIconSize(QSize(16, 16));
        button.setToolButtonStyle(Qt::ToolButtonIconOnly);
        button.setFixedSize(24, 24);
        return;
    }
}

QToolButton* PlainButton(QWidget* parent, const QString& name, const QString& text,
                         const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Without focus of its own the button leaves the keyboard focus in the editor when it is
    // clicked, so typing can go on after a command.
    button->setFocusPolicy(Qt::NoFocus);
    // Wide enough for the words and at least square; GivePicture narrows it to 24 once a picture
    // is there, which is why the panel is arranged again afterwards.
    button->setFixedSize(std::max(24, button->sizeHint().width()), 24);
    return button;
}

}  // namespace

// The names must match rows of kLinkedTools or kComboTools. AddTools adds them in this order, and
// AddTool answers false for a name in neither table.
const std::initializer_list<const char*> EditorFrame::kEditTools = {
    "RTI_CUT",     "RTI_COPY",   "RTI_PASTE",   "RTI_FIND",
    "RTI_REPLACE", "RTI_SelAll", "RTI_HideSel", "UndoCMD"};

const std::initializer_list<const char*> EditorFrame::kFormatTools = {
    "RTI_LEFT",  "RTI_CENTER",   "RTI_JUSTIFIED", "RTI_RIGHT",     "RTI_SUB",         "RTI_ITALIC",
    "RTI_BOLD",  "RTI_UNDER",    "RTI_STRIKEOUT", "RTI_SUPER",     "RTI_BULLETS",     "RTI_NUMBERS",
    "RTI_TABLE", "cmboFontName", "cmboFontSize",  "cmboFontColor", "cmboFontBkColor", "cmboZoom"};

// The frame and its widgets are made children of the host, so Qt deletes them with it; a frame
// that is owned elsewhere has to be destroyed before the host. The editor is created first because
// the panels, rulers and dialogs are linked to it. Nothing is placed in a layout here.
EditorFrame::EditorFrame(QWidget& host, platform::Dialogs& dialogs, const EditorFrameSetup& setup)
    : QObject(&host),
      host_(host),
      dialogs_(dialogs),
      pictureRule_(setup.pictureRule),
      pictureFolder_(setup.pictureFolder) {
    using namespace richtext;
    editor_ = new TRtRichText(&host);
    editor_->setObjectName(setup.editorName);
    editor_->SetDialogs(dialogs);
    editor_->SetScrollBars(TScrollStyle::ssBoth);

    mainTool_ = new TRtToolPanel(&host);
    mainTool_->setObjectName("pnlMainTool");
    formatTool_ = new TRtToolPanel(&host);
    formatTool_->setObjectName("pnlFormat");
    // The editor is handed only mainTool_ further down; formatTool_ hangs on it through this link.
    mainTool_->SetNextToolBar(formatTool_);
    for (TRtToolPanel* panel : {mainTool_, formatTool_}) {
        panel->SetDialogs(&dialogs_);
        panel->SetAutoEnabling(false);
        // The filter waits for the panel's Show event, at which the buttons added before get their
        // pictures.
        panel->installEventFilter(this);
    }
    // The table button picks the table's size on the grid under itself, borders as its toggle
    // says, on a paragraph of its own.
    editor_->SetTableInserter([this](QWidget* below) {
        SelectAndInsertTable(&host_, below, editor_,
                             [this](QDialog& form) { return RunModal(form); });
        if (editor_->Modified()) Changed();
    });
    editor_->SetRtToolBar(mainTool_);

    ruler_ = new TRtRuler(&host);
    ruler_->setObjectName(setup.rulerName);
    ruler_->SetMarkerWidth(9);
    ruler_->SetInnerBorder(3);
    ruler_->SetOptions({TRtRulerOption::wrShowTabStops, TRtRulerOption::rtDrawIndentLine});
    ruler_->SetTabKind(4);
    ruler_->SetColorTabStop(Qt::blue);
    // Room below the scale for the left-indent marker's lower square.
    ruler_->setFixedHeight(25);
    ruler_->SetEditor(editor_);
    // vertRuler_ and statusBar_ exist only when the setup asks for them, so code that uses them
    // later tests for null first.
    if (setup.verticalRuler) {
        vertRuler_ = new TRtVertRuler(&host);
        vertRuler_->setObjectName("RtVertRuler1");
        vertRuler_->setFixedWidth(25);
        vertRuler_->SetEditor(editor_);
    }
    // Called after the vertical ruler was made, so that both rulers get the same unit.
    SetRulerUnits(setup.centimetres);
    if (!setup.statusItems.empty()) {
        statusBar_ = new TRtAltStatusBar(&host);
        statusBar_->setObjectName("StatusBar1");
        statusBar_->setFixedHeight(15);
        statusBar_->SetStrings(setup.statusItems);
    }

    const auto runModal = [this](QDialog& dialog) { return RunModal(dialog); };
    // These three dialogs share a base class and are set up in one loop; the list's type is
    // spelled out because their addresses have different types. bulletDlg_ has a plain EditBox
    // field instead of SetEditBox and is set up by itself. All four live as long as the frame,
    // unlike the dialogs passed to RunOnEditor.
    for (TRtCustomAttrDlg* dialog :
         std::initializer_list<TRtCustomAttrDlg*>{&symbolDlg_, &tableDlg_, &tabDlg_}) {
        dialog->SetEditBox(editor_);
        dialog->ModalRunner = runModal;
        dialog->FormParent = &host_;
    }
    bulletDlg_.EditBox = editor_;
    bulletDlg_.ModalRunner = runModal;
    bulletDlg_.FormParent = &host_;

    BuildGraphicPopup();
    editor_->installEventFilter(this);
}

EditorFrame::~EditorFrame() = default;

void EditorFrame::BuildGraphicPopup() {
    graphicPopup_ = new QMenu(&host_);
    graphicPopup_->setObjectName("GraphicPopup");
    struct GraphicItem {
        const char* name;
        const char* caption;
        uint8_t mode;
        uint8_t wrap;
    };
    // Wrap is 0 for automatic, 1 for left and 2 for right. It has no effect on the omInLine row,
    // because SetPopupObjectPosition does not pass it on for that mode.
    static constexpr GraphicItem kGraphicItems[] = {
        {"LinkedtoCharacter1", "Linked to Character", richtext::omInLine, 0},
        {"MovableGraphicAutoWrap1", "Movable Graphic - Auto Wrap", richtext::omParagraph, 0},
        {"MovableGraphicWrapLeft1", "Movable Graphic - Wrap Left", richtext::omParagraph, 1},
        {"MovableGraphicWrapRight1", "Movable Graphic - Wrap Right", richtext::omParagraph, 2}};
    for (const GraphicItem& item : kGraphicItems) {
        QAction* action = graphicPopup_->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(item.name);
        connect(action, &QAction::triggered, this,
                [this, item] { SetPopupObjectPosition(item.mode, item.wrap); });
    }
    editor_->SetOnTextObjectMouseDown([this](richtext::TTextObj& record, richtext::TRtObject&,
                                             Qt::MouseButton button, Qt::KeyboardModifiers, int,
                                             int) {
        // The Id is kept rather than the record's address, because popup() returns at once and the
        // object may be gone by the time a menu item is chosen. Any mouse button records it, but
        // only the right one opens the menu.
        popupObject_ = record.Id;
        if (button == Qt::RightButton) graphicPopup_->popup(QCursor::pos());
    });
}

richtext::TRtToolPanel& EditorFrame::Panel(EditorPanel panel) {
    return panel == EditorPanel::Main ? *mainTool_ : *formatTool_;
}

// Searches the linked buttons first and then the combo boxes, and answers false for a name found
// in neither. AddTools ignores that answer, so a misspelt name in a list simply adds no tool. The
// panel is arranged after the picture step, since a picture changes the button's width.
bool EditorFrame::AddTool(EditorPanel which, std::string_view name) {
    richtext::TRtToolPanel& panel = Panel(which);
    for (const LinkedTool& tool : kLinkedTools) {
        if (name != tool.name) continue;
        richtext::TRtToolButton* button =
            panel.AddButton(tool.group, tool.number, tool.text, tool.hint);
        button->setObjectName(tool.name);
        PictureWhenShown(panel, *button);
        panel.ArrangeControls();
        return true;
    }
    for (const ComboTool& tool : kComboTools) {
        if (name != tool.name) continue;
        QComboBox* combo = panel.AddCombo(tool.style, tool.name, tool.width);
        if (tool.style == TRtComboBoxStyle::cbsStandard) {
            for (const char* item : kZoomItems) combo->addItem(item);
            // The box shows any zoom, also one between its items, and takes no typing.
            combo->setEditable(true);
            combo->lineEdit()->setReadOnly(true);
            // Set as text and not as an index, because the current zoom need not be one of the
            // items.
            combo->setEditText(QString::number(editor_->Zooming()));
            zoomBox_ = combo;
            // activated fires only when the user picks an item, so the setEditText in SetZoom does
            // not come back here.
            connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo](int) {
                const int percent = combo->currentText().toInt();
                // toInt gives 0 for text that is no number, and such text leaves the zoom alone.
                if (percent > 0) SetZoom(percent);
                editor_->setFocus();
            });
        }
        panel.ArrangeControls();
        return true;
    }
    return false;
}

void EditorFrame::AddTools(EditorPanel panel, std::initializer_list<const char*> names) {
    for (const char* name : names) AddTool(panel, name);
}

QToolButton* EditorFrame::AddAction(EditorPanel which, const char* name, const char* text,
                                    const char* hint, std::function<void()> run) {
    richtext::TRtToolPanel& panel = Panel(which);
    QToolButton* button = PlainButton(&panel, name, text, hint);
    // With the frame as context object the connection ends when the frame is destroyed, so run may
    // hold pointers into the frame.
    connect(button, &QToolButton::clicked, this, std::move(run));
    PictureWhenShown(panel, *button);
    panel.ArrangeControls();
    return button;
}

// A button on a panel not yet visible waits in unpictured_ until the panel is shown. Up to then
// the caller can set an icon of its own, which GivePicture keeps. The button has to be a direct
// child of the panel, because GivePendingPictures recognises a panel's buttons by their parent.
void EditorFrame::PictureWhenShown(richtext::TRtToolPanel& panel, QToolButton& button) {
    assert(button.parent() == &panel);
    if (panel.isVisible()) {
        GivePicture(button);
        return;
    }
    unpictured_.emplace_back(&button);
}

void EditorFrame::GivePendingPictures(richtext::TRtToolPanel& panel) {
    bool given = false;
    // The test also does the work: a button of this panel gets its picture and leaves the list,
    // one of the other panel stays for that panel's own Show event, and a button deleted meanwhile
    // is dropped.
    std::erase_if(unpictured_, [&](const QPointer<QToolButton>& button) {
        if (button.isNull()) return true;
        if (button->parent() != &panel) return false;
        GivePicture(*button);
        given = true;
        return true;
    });
    // A button with a picture is narrower than its words.
    if (given) panel.ArrangeControls();
}

void EditorFrame::LayOut(QVBoxLayout& layout) {
    LayOutPanels(layout);
    LayOutEditor(layout);
}

void EditorFrame::ArrangePanels() {
    for (richtext::TRtToolPanel* panel : {mainTool_, formatTool_}) panel->ArrangeControls();
}

void EditorFrame::LayOutPanels(QVBoxLayout& layout) {
    ArrangePanels();
    for (richtext::TRtToolPanel* panel : {mainTool_, formatTool_}) {
        layout.addWidget(panel);
        // A panel without child widgets would only leave an empty strip, so it is hidden. The
        // tools therefore have to be added before the panels are laid out.
        if (panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) panel->hide();
    }
}

void EditorFrame::LayOutEditor(QVBoxLayout& layout) {
    layout.addWidget(ruler_);
    if (vertRuler_ != nullptr) {
        auto* row = new QHBoxLayout;
        // No margins or spacing, so the vertical ruler stands directly against the editor. The
        // stretch of 1 gives the editor all spare width and the row all spare height.
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(vertRuler_);
        row->addWidget(editor_, 1);
        layout.addLayout(row, 1);
    } else {
        layout.addWidget(editor_, 1);
    }
    if (statusBar_ != nullptr) layout.addWidget(statusBar_);
    editor_->UpdateLinkedControls();
}

// Reaches the buttons that are on the panels now. One added later by AddAction starts flat,
// whatever was chosen here.
void EditorFrame::SetFlatButtons(bool flat) {
    for (QWidget* panel : {static_cast<QWidget*>(mainTool_), static_cast<QWidget*>(formatTool_)})
        for (QToolButton* button : panel->findChildren<QToolButton*>()) button->setAutoRaise(flat);
}

void EditorFrame::SetGreenPanels(bool green) {
    for (QWidget* panel : {static_cast<QWidget*>(mainTool_), static_cast<QWidget*>(formatTool_)}) {
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window, green ? platform::ToQColor(platform::colors::kMoneyGreen)
                                                 : QApplication::palette().color(QPalette::Window));
        panel->setPalette(colours);
        // A plain child widget does not paint its own background, so the green shows only with
        // this on. Switching back turns it off again, and the host shows through.
        panel->setAutoFillBackground(green);
    }
}

void EditorFrame::SetRulerUnits(bool centimetres) {
    const auto units =
        centimetres ? richtext::TRtRulerUnit::wrCentimeter : richtext::TRtRulerUnit::wrInch;
    ruler_->SetUnits(units);
    if (vertRuler_ != nullptr) vertRuler_->SetUnits(units);
}

int EditorFrame::RunModal(QDialog& dialog) {
    // A runner has to return a QDialog result code as exec does, because callers compare it with
    // QDialog::Accepted.
    return modalRunner_ ? modalRunner_(dialog) : dialog.exec();
}

void EditorFrame::Changed() {
    if (onChanged_) onChanged_();
}

// ------------------------------------------------------------------ the dialogs

bool EditorFrame::FontDialog() {
    TLetterFontDialog dialog(&host_);
    dialog.SetFont(GetEditorFontSettings(*editor_));
    if (RunModal(dialog) != QDialog::Accepted) return false;
    const FontSettingsRecord font = dialog.Font();
    // On the selection, or on what is typed next.
    richtext::TRtSetModeControl& attrs = editor_->GetAttrControl();
    richtext::TRtRTFTextInput& text = editor_->RtfText();
    // Text attributes refer to a colour by its index in the document's colour table, so the chosen
    // colour is looked up or added there first. A negative index leaves the text colour as it was.
    const richtext::ColorMatch color =
        text.Header().FindOrAddColor(FontColorFromIndex(font.Color), text.Options().ColorMode256);
    using S = richtext::TOneWrtStyle;
    // Each of the four styles lands in exactly one set. With only bold and underline ticked, on
    // holds those two and off holds italic and strike-out. Other styles, such as subscript, are in
    // neither set and stay as they are.
    richtext::TWrtStyle on;
    richtext::TWrtStyle off;
    for (const auto& [set, flag] :
         {std::pair{font.Bold, S::afsBold}, std::pair{font.Italic, S::afsItalic},
          std::pair{font.Underline, S::afsUnderline}, std::pair{font.StrikeOut, S::afsStrikeOut}})
        (set ? on : off).Include(flag);
    // When the editor refuses the change, no attribute has been touched yet and there is no
    // DoChange to call.
    if (!editor_->BeginChange()) return false;
    attrs.BeginUpdate();
    // An empty name or a size of 0 leaves that attribute as it is.
    if (!font.Name.empty()) attrs.SetFontName(font.Name);
    if (font.Size > 0) attrs.SetSize(font.Size);
    if (color.Index >= 0) attrs.SetColor(color.Index);
    attrs.EndUpdate();
    attrs.BeginUpdate();
    attrs.IncludeStyle(on);
    attrs.EndUpdate();
    attrs.BeginUpdate();
    attrs.ExcludeStyle(off);
    attrs.EndUpdate();
    editor_->DoChange();
    editor_->setFocus();
    return true;
}

bool EditorFrame::FontPreview() {
    richtext::TRtSetModeControl& attrs = editor_->GetAttrControl();
    const QString given = QString::fromStdString(attrs.FontName());
    QDialog dialog(&host_);
    dialog.setObjectName("FontPreview");
    dialog.setWindowTitle(" Font Preview");
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName("FontList");
    for (const QString& family : QFontDatabase::families()) {
        // Creating the item with the list as parent also inserts it, and the list owns it from
        // then on.
        auto* item = new QListWidgetItem(family, list);
        item->setFont(QFont(family));
        if (family.compare(given, Qt::CaseInsensitive) == 0) list->setCurrentItem(item);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(" &Apply ", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(" &Close ", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (RunModal(dialog) != QDialog::Accepted || list->currentItem() == nullptr) return false;
    const QString name = list->currentItem()->text().left(40);
    // The same name again counts as no change and answers false. This comparison minds case,
    // unlike the one that preselects the item, so picking "Arial" where the text says "arial"
    // still sets the name.
    if (name == given || !editor_->BeginChange()) return false;
    attrs.SetFontName(name.toStdString());
    editor_->DoChange();
    return true;
}

void EditorFrame::SymbolDialog() {
    symbolDlg_.Execute();
}

void EditorFrame::BulletDialog() {
    bulletDlg_.Execute();
}

bool EditorFrame::TabDialog() {
    return tabDlg_.Execute();
}

void EditorFrame::TableDialog() {
    tableDlg_.Execute();
    // Tables show their grid lines from here on.
    editor_->RtfText().View().ShowGridlines = true;
    editor_->update();
    // Modified() speaks for the whole document, so edits made before the dialog opened also lead
    // to Changed.
    if (editor_->Modified()) Changed();
}

bool EditorFrame::ParagraphDialog() {
    TRtParagraphPropDlg dialog;
    return RunOnEditor(dialog);
}

bool EditorFrame::BordersDialog() {
    TRtParagraphBorderDlg dialog;
    return RunOnEditor(dialog);
}

bool EditorFrame::PageSetupDialog(
    platform::PrinterDevice* printer,
    std::function<bool(platform::PrinterDevice&, QWidget*)> printerSetup) {
    TRtPagePropDlg dialog;
    dialog.Printer = printer;
    dialog.PrinterSetup = std::move(printerSetup);
    return RunOnEditor(dialog);
}

// Serves any dialog type with SetEditBox, ModalRunner, FormParent and Execute. The callers pass a
// local object, so the links set here need to last only until Execute returns. The editor gets the
// focus back whether the dialog was accepted or cancelled.
template <typename Dialog>
bool EditorFrame::RunOnEditor(Dialog& dialog) {
    dialog.SetEditBox(editor_);
    dialog.ModalRunner = [this](QDialog& form) { return RunModal(form); };
    dialog.FormParent = &host_;
    const bool done = dialog.Execute();
    editor_->setFocus();
    return done;
}

void EditorFrame::FindDialog() {
    editor_->FindDialog();
}

void EditorFrame::ReplaceDialog() {
    editor_->ReplaceDialog();
}

// The six names must stay the same as those TableCommand handles. TableCommand also answers false
// when a known command could not be carried out, so its result alone does not tell whether the
// name is a table command.
bool EditorFrame::IsTableCommand(std::string_view handler) {
    for (const char* name : {"InsertRow1Click", "DeleteRow1Click", "SelectRow1Click",
                             "SelectColumn1Click", "HideRowBorders1Click", "ShowRowBorders1Click"})
        if (handler == name) return true;
    return false;
}

bool EditorFrame::TableCommand(std::string_view handler) {
    richtext::TRtRichText& e = *editor_;
    if (handler == "InsertRow1Click") return e.InsertRow();
    if (handler == "DeleteRow1Click") return e.DeleteRow();
    if (handler == "SelectRow1Click") {
        // The answer for a selection is taken from InTable: outside a table the command reports
        // false.
        e.SelectRow();
        return e.InTable();
    }
    if (handler == "SelectColumn1Click") {
        e.SelectColumn();
        return e.InTable();
    }
    if (handler == "HideRowBorders1Click" || handler == "ShowRowBorders1Click") {
        // Both border commands go through the editor's tool commands, in the table group under the
        // numbers 2 and 15, and answer true whatever the tool command did.
        uint8_t kind = richtext::selIconDown;
        e.ExecuteToolCommand(nullptr, kind, {}, richtext::kToolTable,
                             handler == "HideRowBorders1Click" ? 2 : 15, 0);
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ pictures

bool EditorFrame::ChoosePicture() {
    platform::FileRequest request;
    request.title = "Open";
    request.folder = pictureFolder_;
    request.filter = std::string(kPictureFilter) + "|";
    const std::optional<std::string> chosen = dialogs_.ChooseFile(request);
    if (!chosen) return false;
    // Remembered before the file is read, so the next dialog opens in this folder even if the
    // picture cannot be inserted.
    pictureFolder_ = std::filesystem::path(*chosen).parent_path().string();
    return InsertPictureFile(*chosen);
}

bool EditorFrame::InsertPictureFile(const std::string& file) {
    std::string error;
    const QImage bitmap = ReadPictureToInsert(file, error);
    // A null image is the sign of failure, and error then supplies the message shown.
    if (bitmap.isNull()) {
        dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, error});
        return false;
    }
    // The letterhead rule works from the picture's pixel size alone; the document rule also takes
    // the screen's pixels per inch.
    const PictureSize size = pictureRule_ == PictureRule::Letterhead
                                 ? LetterheadPictureSize(bitmap.width(), bitmap.height())
                                 : DocumentPictureSize(bitmap.width(), bitmap.height(),
                                                       editor_->RtfText().ScreenPixelsPerInch());
    if (!InsertPicture(*editor_, bitmap, size)) {
        // With no text set in pictureRefused_ the refusal is silent and only the false result
        // tells of it.
        if (!pictureRefused_.empty())
            dialogs_.ShowMessage(
                {platform::MessageKind::Information, platform::Buttons::Ok, pictureRefused_});
        return false;
    }
    Changed();
    return true;
}

bool EditorFrame::SetPopupObjectPosition(uint8_t mode, uint8_t wrap) {
    // An Id of 0 means no object has been pressed yet. The record is looked up afresh, and null
    // means the object is no longer there.
    richtext::TTextObj* record =
        popupObject_ != 0 ? editor_->RtfText().FindTextObject(popupObject_) : nullptr;
    // BeginChange is tried only once the record is found, so no change is begun that would end
    // without DoChange.
    if (record == nullptr || !editor_->BeginChange()) return false;
    if (mode == richtext::omInLine)
        editor_->ObjectEnv().SetObjectMovable(record, richtext::omInLine);
    else
        editor_->ObjectEnv().SetObjectPosition(record, mode, wrap);
    editor_->update();
    editor_->DoChange();
    return true;
}

// ------------------------------------------------------------------ keys and zoom

bool EditorFrame::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the key from the editor; a key that HandleEditorKey declines goes on to
    // it as usual.
    if (watched == editor_ && event->type() == QEvent::KeyPress &&
        HandleEditorKey(*static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::Show && !unpictured_.empty()) {
        if (watched == mainTool_) GivePendingPictures(*mainTool_);
        if (watched == formatTool_) GivePendingPictures(*formatTool_);
    }
    return QObject::eventFilter(watched, event);
}

bool EditorFrame::HandleEditorKey(const QKeyEvent& key) {
    // The keypad flag is removed so that Ctrl with "+" or "-" on the numeric keypad passes the
    // exact comparison with ControlModifier below.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    // Ctrl+F, with or without Shift, opens the font dialog; in the main window the Documents
    // menu's Find takes plain Ctrl+F before the editor sees it.
    if (key.key() == Qt::Key_F && (mods & ~Qt::ShiftModifier) == Qt::ControlModifier) {
        FontDialog();
        return true;
    }
    // An exact match: Ctrl together with Shift or Alt is left to the editor, which also keeps
    // characters typed with Ctrl+Alt working.
    if (mods != Qt::ControlModifier) return false;
    using richtext::TOneWrtStyle;
    using richtext::TParAlign;
    // Works on the attributes at the caret: the style is taken out if it is set there and put in
    // if not, and the other attributes are written back as read.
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
    static constexpr std::pair<int, TOneWrtStyle> kStyleKeys[] = {
        {Qt::Key_B, TOneWrtStyle::afsBold},
        {Qt::Key_I, TOneWrtStyle::afsItalic},
        {Qt::Key_U, TOneWrtStyle::afsUnderline}};
    static constexpr std::pair<int, TParAlign> kAlignKeys[] = {{Qt::Key_E, TParAlign::paralCenter},
                                                               {Qt::Key_J, TParAlign::paralBlock},
                                                               {Qt::Key_L, TParAlign::paralLeft},
                                                               {Qt::Key_R, TParAlign::paralRight}};
    for (const auto& [code, style] : kStyleKeys)
        if (key.key() == code) {
            toggle(style);
            return true;
        }
    for (const auto& [code, alignment] : kAlignKeys)
        if (key.key() == code) {
            align(alignment);
            return true;
        }
    // With or without the keypad: Ctrl held while typing "+" or "-" zooms.
    if (key.key() == Qt::Key_Plus || key.key() == Qt::Key_Minus) {
        StepZoom(key.key() == Qt::Key_Plus);
        return true;
    }
    // A blank typed with Ctrl held is swallowed.
    return key.key() == Qt::Key_Space;
}

void EditorFrame::SetZoom(int percent) {
    editor_->SetZooming(percent);
    // The zoom is read back from the editor, so the box shows what the editor really uses and not
    // what was asked for. zoomBox_ is null when cmboZoom was never added to a panel.
    if (zoomBox_ != nullptr) zoomBox_->setEditText(QString::number(editor_->Zooming()));
}

// Steps by 25 from the present zoom and not along the list's items, so 90 goes up to 115 and 110
// down to 85. A zoom of 25 or less is not lowered, which keeps the requested percentage above
// zero.
void EditorFrame::StepZoom(bool up) {
    const int zoom = editor_->Zooming();
    if (up)
        SetZoom(zoom + 25);
    else if (zoom > 25)
        SetZoom(zoom - 25);
    editor_->setFocus();
}

// Sets the character set for eight-bit text, or 0 when none is in use. Only when it is in use is
// the font at the caret given the same character set; switching it off leaves the font table as it
// is.
void EditorFrame::ApplyCharSet(bool inUse, std::int32_t charset) {
    richtext::TRtRTFTextInput& text = editor_->RtfText();
    text.Options().EightBitCharset = inUse ? charset : 0;
    if (!inUse) return;
    const uint8_t font = editor_->GetCurrentAttr().FontNr;
    // Only numbers below kFontTableFull are used to reach into the font table.
    if (font < richtext::kFontTableFull) text.Header().SetFontCharset(font, charset);
}

void EditorFrame::SetDefaultFontSize(int points) {
    richtext::TAttr attr = editor_->GetCurrentAttr();
    // Size is a single byte, so the points are limited before the cast: 300 becomes 255 instead of
    // wrapping to 44, and 0 becomes 1.
    attr.Size = static_cast<uint8_t>(std::clamp(points, 1, 255));
    // The flag is saved and put back around SetCurrentAttr, so that setting a default size does
    // not count as an edit of the document, and edits made earlier still do.
    const bool modified = editor_->Modified();
    editor_->SetCurrentAttr(attr);
    editor_->SetModified(modified);
}

}  // namespace lks::letters
