// The document window's tool panels, find and replace, font and table commands.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "letters/dialogs/table_select.h"
#include "letters/memo_form.h"
#include "richtext/editor/editor_font.h"
#include "richtext/editor/qt/qt_editor_font.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/tool_panel.h"

namespace lks::letters {

namespace {

using richtext::TRtComboBoxStyle;

constexpr const char* kZoomItems[] = {"25",  "50",  "75",  "90",  "100",
                                      "110", "125", "150", "175", "200"};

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

    const auto plain = [this](const char* name, const char* text, const char* hint,
                              DocumentCommand command) {
        auto* button = PlainButton(mainTool_, name, text, hint);
        QObject::connect(button, &QToolButton::clicked, this,
                         [this, command] { RunCommand(command); });
    };
    using enum DocumentCommand;
    plain("NewCMD", "New", "New file", NewCMDClick);
    plain("OpenCMD", "Open", "Open file", OpenCMDClick);
    plain("SaveCMD", "Save", "Save file", Save1Click);
    plain("PrintCMD", "Print", "Print file", PrintCMDClick);
    mainTool_->AddButton(kToolView, 2, "Setup", "Printer setup")->setObjectName("RTI_PRINTSETUP");
    mainTool_->AddButton(kToolEdit, 2, "Cut", "Cut selected text")->setObjectName("RTI_CUT");
    mainTool_->AddButton(kToolEdit, 1, "Copy", "Copy selected text")->setObjectName("RTI_COPY");
    mainTool_->AddButton(kToolEdit, 3, "Paste", "Paste selected text")->setObjectName("RTI_PASTE");
    mainTool_->AddButton(kToolEdit, 6, "Find", "Find text")->setObjectName("RTI_FIND");
    mainTool_->AddButton(kToolEdit, 7, "Replace", "Replace text")->setObjectName("RTI_REPLACE");
    mainTool_->AddButton(kToolEdit, 4, "All", "Select all")->setObjectName("RTI_SelAll");
    mainTool_->AddButton(kToolEdit, 5, "None", "Unselect")->setObjectName("RTI_HideSel");
    mainTool_->AddButton(kToolEdit, 9, "Undo", "Undo last action")->setObjectName("UndoCMD");

    const auto tool = [this](int group, int number, const char* name, const char* text,
                             const char* hint) {
        formatTool_->AddButton(group, number, text, hint)->setObjectName(name);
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
    richText_->SetTableSizePicker([this](QWidget* below, int& columns, int& rows) {
        TRtTableSelect picker(this);
        picker.Place(below);
        if (RunModal(picker) != QDialog::Accepted) return false;
        columns = picker.Columns();
        rows = std::max(picker.Rows(), 1);
        return true;
    });
    formatTool_->AddCombo(TRtComboBoxStyle::cbsScreenFonts, "cmboFontName", 160);
    formatTool_->AddCombo(TRtComboBoxStyle::cbsFontSize, "cmboFontSize", 56);
    formatTool_->AddCombo(TRtComboBoxStyle::cbsColor, "cmboFontColor", 56);
    formatTool_->AddCombo(TRtComboBoxStyle::cbsBKColor, "cmboFontBkColor", 56);
    auto* zoom = formatTool_->AddCombo(TRtComboBoxStyle::cbsStandard, "cmboZoom", 64);
    for (const char* item : kZoomItems) zoom->addItem(item);
    zoom->setCurrentText("100");
    QObject::connect(zoom, qOverload<int>(&QComboBox::activated), this, [this, zoom](int) {
        const int percent = zoom->currentText().toInt();
        if (percent > 0) editor_->SetZooming(percent);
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
    const LetterViewOptions view = services_.settings.ViewOptions();
    mainTool_->setVisible(view.MainToolBar);
    formatTool_->setVisible(view.FormatToolBar);
}

bool TMemoForm::ChangeFontDialog() {
    richtext::TRtSetModeControl& attrs = richText_->GetAttrControl();
    using S = richtext::TOneWrtStyle;
    richtext::TRtFont font;
    font.SetName(attrs.FontName());
    font.SetSize(attrs.Size());
    font.SetStyle(attrs.Style());
    QFontDialog dialog(richtext::ToQtFont(font), this);
    dialog.setObjectName("FontDialog");
    if (RunModal(dialog) != QDialog::Accepted) return false;
    const QFont chosen = dialog.currentFont();
    richtext::AssignQtFont(font, chosen, QColor());
    if (!editor_->BeginChange()) return false;
    attrs.BeginUpdate();
    attrs.SetFontName(font.GetName());
    if (chosen.pointSize() > 0) attrs.SetSize(font.GetSize());
    // The dialog sets the four styles on or off.
    richtext::TWrtStyle on;
    richtext::TWrtStyle off;
    for (const S flag : {S::afsBold, S::afsItalic, S::afsUnderline, S::afsStrikeOut})
        (font.GetStyle().Contains(flag) ? on : off).Include(flag);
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
