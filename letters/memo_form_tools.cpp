// The document window's tool panels, find and replace, font and table commands.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "letters/dialogs/table_select.h"
#include "letters/font_dialog.h"
#include "letters/font_settings.h"
#include "letters/memo_form.h"
#include "platform/color.h"
#include "platform/qt/qt_color.h"
#include "richtext/editor/editor_font.h"
#include "richtext/editor/qt/qt_editor_font.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/tool_panel.h"

namespace lks::letters {

namespace {

using richtext::TRtComboBoxStyle;

constexpr const char* kZoomItems[] = {"25",  "50",  "75",  "90",  "100",
                                      "110", "125", "150", "175", "200"};

// The picture of each button: a name of the desktop's icon theme, or, where themes have none,
// a few letters drawn as the picture.
struct ButtonPicture {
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

QIcon ThemeIcon(const char* name) {
    QIcon icon = QIcon::fromTheme(QString(name) + "-symbolic");
    if (icon.isNull()) icon = QIcon::fromTheme(name);
    return icon;
}

QIcon LetterIcon(const QString& letters) {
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

// Gives the button its picture; a button without one keeps showing its words.
void GivePicture(QToolButton& button) {
    const QString name = button.objectName();
    for (const ButtonPicture& picture : kButtonPictures) {
        if (name != picture.button) continue;
        const QIcon icon = picture.theme != nullptr ? ThemeIcon(picture.theme)
                                                    : LetterIcon(QString(picture.letters));
        if (icon.isNull()) return;
        button.setIcon(icon);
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
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(std::max(24, button->sizeHint().width()), 24);
    return button;
}

}  // namespace

const char* const TMemoForm::kEditorMenuHandlers[] = {
    "InsertRow1Click",    "DeleteRow1Click",      "SelectRow1Click",
    "SelectColumn1Click", "HideRowBorders1Click", "ShowRowBorders1Click",
    "Gridlines1Click",    "FontPreview1Click",    nullptr};

void TMemoForm::BuildToolPanels() {
    using namespace richtext;
    mainTool_ = new TRtToolPanel(this);
    mainTool_->setObjectName("pnlMainTool");
    formatTool_ = new TRtToolPanel(this);
    formatTool_->setObjectName("pnlFormat");
    mainTool_->SetNextToolBar(formatTool_);
    mainTool_->SetDialogs(&services_.dialogs);
    formatTool_->SetDialogs(&services_.dialogs);
    mainTool_->SetAutoEnabling(false);
    formatTool_->SetAutoEnabling(false);

    const auto action = [this](const char* name, const char* text, const char* hint,
                               std::function<void()> run) {
        auto* button = PlainButton(mainTool_, name, text, hint);
        QObject::connect(button, &QToolButton::clicked, this, std::move(run));
        GivePicture(*button);
        mainTool_->ArrangeControls();
    };
    const auto plain = [this, &action](const char* name, const char* text, const char* hint,
                                       DocumentCommand command) {
        action(name, text, hint, [this, command] { RunCommand(command); });
    };
    const auto linked = [this](int group, int number, const char* name, const char* text,
                               const char* hint) {
        TRtToolButton* button = mainTool_->AddButton(group, number, text, hint);
        button->setObjectName(name);
        GivePicture(*button);
    };
    using enum DocumentCommand;
    plain("NewCMD", "New", "New file", NewCMDClick);
    plain("OpenCMD", "Open", "Open file", OpenCMDClick);
    plain("SaveCMD", "Save", "Save file", Save1Click);
    plain("PrintCMD", "Print", "Print file", PrintCMDClick);
    action("PrtPreviewCMD", "Preview", "Preview printer output", [this] { PrtPreviewCMDClick(); });
    linked(kToolView, 2, "RTI_PRINTSETUP", "Setup", "Printer setup");
    linked(kToolEdit, 2, "RTI_CUT", "Cut", "Cut selected text");
    linked(kToolEdit, 1, "RTI_COPY", "Copy", "Copy selected text");
    linked(kToolEdit, 3, "RTI_PASTE", "Paste", "Paste selected text");
    linked(kToolEdit, 6, "RTI_FIND", "Find", "Find text");
    linked(kToolEdit, 7, "RTI_REPLACE", "Replace", "Replace text");
    linked(kToolEdit, 4, "RTI_SelAll", "All", "Select all");
    linked(kToolEdit, 5, "RTI_HideSel", "None", "Unselect");
    linked(kToolEdit, 9, "UndoCMD", "Undo", "Undo last action");
    plain("SpellCMD", "Spell", "Spell check", SpellCMDClick);
    plain("ThesaurusCMD", "Thesaurus", "Thesaurus", ThesaurusItem1Click);
    plain("SpeedButton1", "Picture", "Insert picture", Picture1Click);
    plain("SpeedButton2", "Date", "Insert date", LongDate1Click);
    plain("SpeedButton3", "Time", "Insert time", InsertTime1Click);
    action("EmailCMD", "Email", "Email Document", [this] { this->EMail1Click(); });
    action("FaxCMD", "Fax", "Send Fax", [this] { FaxCMDClick(); });

    const auto tool = [this](int group, int number, const char* name, const char* text,
                             const char* hint) {
        TRtToolButton* button = formatTool_->AddButton(group, number, text, hint);
        button->setObjectName(name);
        GivePicture(*button);
    };
    tool(kToolAlign, 1, "RTI_LEFT", "Left", "Left aligned");
    tool(kToolAlign, 4, "RTI_CENTER", "Center", "Centered Text");
    tool(kToolAlign, 3, "RTI_JUSTIFIED", "Justify", "Justified Text");
    tool(kToolAlign, 2, "RTI_RIGHT", "Right", "Right aligned");
    tool(kToolStyle, 8, "RTI_SUB", "Sub", "Subscript");
    tool(kToolStyle, 3, "RTI_ITALIC", "I", "Italic");
    tool(kToolStyle, 2, "RTI_BOLD", "B", "Bold");
    tool(kToolStyle, 4, "RTI_UNDER", "U", "Underline");
    tool(kToolStyle, 6, "RTI_STRIKEOUT", "S", "Strike out");
    tool(kToolStyle, 7, "RTI_SUPER", "Super", "Superscript");
    tool(kToolOutline, 1, "RTI_BULLETS", "Bullets", "Bullets");
    tool(kToolOutline, 2, "RTI_NUMBERS", "1.2.3", "Numbers");
    tool(kToolTable, 1, "RTI_TABLE", "Table", "Insert a table");
    // The table button picks the table's size on the grid under itself.
    // The table button picks the table's size on the grid under itself, borders as its toggle
    // says, on a paragraph of its own.
    richText_->SetTableInserter([this](QWidget* below) {
        SelectAndInsertTable(this, below, editor_,
                             [this](QDialog& form) { return RunModal(form); });
        if (editor_->Modified()) SetModified(1);
    });
    formatTool_->AddCombo(TRtComboBoxStyle::cbsScreenFonts, "cmboFontName", 160);
    formatTool_->AddCombo(TRtComboBoxStyle::cbsFontSize, "cmboFontSize", 56);
    formatTool_->AddCombo(TRtComboBoxStyle::cbsColor, "cmboFontColor", 56);
    formatTool_->AddCombo(TRtComboBoxStyle::cbsBKColor, "cmboFontBkColor", 56);
    auto* zoom = formatTool_->AddCombo(TRtComboBoxStyle::cbsStandard, "cmboZoom", 64);
    for (const char* item : kZoomItems) zoom->addItem(item);
    // The box shows any zoom, also one between its items, and takes no typing.
    zoom->setEditable(true);
    zoom->lineEdit()->setReadOnly(true);
    zoom->setEditText("100");
    zoomBox_ = zoom;
    QObject::connect(zoom, qOverload<int>(&QComboBox::activated), this, [this, zoom](int) {
        const int percent = zoom->currentText().toInt();
        if (percent > 0) SetZoom(percent);
        editor_->setFocus();
    });

    // The tool buttons' print commands take the window's print road and the main window's
    // printer setup.
    richText_->SetPrintDialogRunner(
        [this] { return services_.printer != nullptr && this->PrintCMDClick(); });
    richText_->SetPrinterSetupDialog([this] {
        QAction* item = services_.menuAction ? services_.menuAction("PrinterDialog1") : nullptr;
        if (item != nullptr) item->trigger();
        return item != nullptr;
    });
    richText_->SetRtToolBar(mainTool_);
    mainTool_->ArrangeControls();
    formatTool_->ArrangeControls();
    const LetterViewOptions view = services_.settings.ViewOptions();
    mainTool_->setVisible(view.MainToolBar);
    formatTool_->setVisible(view.FormatToolBar);
}

void TMemoForm::SetFlatButtons(bool flat) {
    for (QWidget* panel : {static_cast<QWidget*>(mainTool_), static_cast<QWidget*>(formatTool_)})
        for (QToolButton* button : panel->findChildren<QToolButton*>()) button->setAutoRaise(flat);
}

void TMemoForm::ApplyToolColors() {
    const bool green = services_.settings.ColorScheme() == 1;
    for (QWidget* panel : {static_cast<QWidget*>(mainTool_), static_cast<QWidget*>(formatTool_)}) {
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window, green ? platform::ToQColor(platform::colors::kMoneyGreen)
                                                 : QApplication::palette().color(QPalette::Window));
        panel->setPalette(colours);
        panel->setAutoFillBackground(green);
    }
}

void TMemoForm::EMail1Click() {
    if (QAction* item = services_.menuAction ? services_.menuAction("EMail1") : nullptr)
        item->trigger();
}

void TMemoForm::FaxCMDClick() {
    if (services_.faxDocument) services_.faxDocument();
}

bool TMemoForm::EditFontDialog() {
    TLetterFontDialog dialog(this);
    dialog.SetFont(GetEditorFontSettings(*editor_));
    if (RunModal(dialog) != QDialog::Accepted) return false;
    const FontSettingsRecord font = dialog.Font();
    // On the selection, or on what is typed next.
    richtext::TRtSetModeControl& attrs = richText_->GetAttrControl();
    richtext::TRtRTFTextInput& text = editor_->RtfText();
    const richtext::ColorMatch color =
        text.Header().FindOrAddColor(FontColorFromIndex(font.Color), text.Options().ColorMode256);
    using S = richtext::TOneWrtStyle;
    richtext::TWrtStyle on;
    richtext::TWrtStyle off;
    for (const auto& [set, flag] :
         {std::pair{font.Bold, S::afsBold}, std::pair{font.Italic, S::afsItalic},
          std::pair{font.Underline, S::afsUnderline}, std::pair{font.StrikeOut, S::afsStrikeOut}})
        (set ? on : off).Include(flag);
    if (!editor_->BeginChange()) return false;
    attrs.BeginUpdate();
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

bool TMemoForm::FontPreview() {
    richtext::TRtSetModeControl& attrs = richText_->GetAttrControl();
    const QString given = QString::fromStdString(attrs.FontName());
    QDialog dialog(this);
    dialog.setObjectName("FontPreview");
    dialog.setWindowTitle(" Font Preview");
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName("FontList");
    for (const QString& family : QFontDatabase::families()) {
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
    if (name == given || !editor_->BeginChange()) return false;
    attrs.SetFontName(name.toStdString());
    editor_->DoChange();
    return true;
}

bool TMemoForm::RunMenuItem(const std::string& handler) {
    richtext::TRtRichText& e = *richText_;
    if (handler == "InsertRow1Click") return e.InsertRow();
    if (handler == "DeleteRow1Click") return e.DeleteRow();
    if (handler == "SelectRow1Click") {
        e.SelectRow();
        return e.InTable();
    }
    if (handler == "SelectColumn1Click") {
        e.SelectColumn();
        return e.InTable();
    }
    if (handler == "HideRowBorders1Click" || handler == "ShowRowBorders1Click") {
        uint8_t kind = richtext::selIconDown;
        e.ExecuteToolCommand(nullptr, kind, {}, richtext::kToolTable,
                             handler == "HideRowBorders1Click" ? 2 : 15, 0);
        return true;
    }
    if (handler == "Gridlines1Click") {
        QAction* item = services_.menuAction ? services_.menuAction("Gridlines1") : nullptr;
        const bool show = item != nullptr ? item->isChecked() : !e.RtfText().View().ShowGridlines;
        e.RtfText().View().ShowGridlines = show;
        e.update();
        return true;
    }
    if (handler == "FontPreview1Click") return FontPreview();
    return false;
}

}  // namespace lks::letters

namespace lks::letters {

bool TMemoForm::FollowHyperlink(const std::u16string& target) {
    const LinkCommand command = LinkCommandOf(target);
    // A letter from elsewhere never drives the program through its links.
    if (command == LinkCommand::None || !programDocument_ || !services_.runLinkCommand)
        return false;
    services_.runLinkCommand(command);
    return true;
}

}  // namespace lks::letters
