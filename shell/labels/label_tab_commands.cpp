// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_formats.h"
#include "addresses/field_names.h"

#include "shell/labels/label_tab_commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontDialog>
#include <QListWidget>
#include <QPrintDialog>
#include <algorithm>

#include "labels/label_kinds.h"
#include "platform/dialogs.h"
#include "platform/qt/qt_printer_device.h"
#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_entries.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/envelopes/return_address_forms.h"
#include "shell/help_commands.h"
#include "shell/input_dlg.h"
#include "shell/labels/label_address_source.h"
#include "shell/labels/label_choice_forms.h"
#include "shell/labels/label_objects.h"
#include "shell/labels/label_setup_forms.h"
#include "shell/labels/sort_print_form.h"
#include "shell/main_form.h"
#include "shell/sheet_buttons.h"

namespace lks::shell {

namespace {

// Ties the object name of a button on the main form to the number of the label kind it opens.
struct SheetButtonKind {
    const char* name;
    int kind;
};

// Used both to connect the clicks and to find a sheet's caption. The names must match the form's
// object names letter for letter, small first letters included, because Qt compares them with
// regard to case.
constexpr SheetButtonKind kSheetButtons[] = {
    {"Label5267CMD", 0},  {"Label5160CMD", 1},  {"Label5161CMD", 2},  {"Label5162CMD", 3},
    {"Label5197CMD", 4},  {"Label5163CMD", 5},  {"Label5164PCMD", 6}, {"Label5164LCMD", 7},
    {"label2160CMD", 8},  {"Label2162CMD", 9},  {"Label2163CMD", 10}, {"Label2164CMD", 11},
    {"Label2180CMD", 12}, {"Label2186CMD", 13},
};

const char* SheetButtonName(int kind) {
    for (const SheetButtonKind& sheet : kSheetButtons)
        if (sheet.kind == kind) return sheet.name;
    // A kind that has no button in the table, such as 15, ends up here.
    return "";
}

}  // namespace

// The main form becomes the Qt parent and so deletes this object. The other services are held by
// reference and must live at least as long, while the table may be null.
LabelTabCommands::LabelTabCommands(TMainForm& form, LabelKindServices& labels,
                                   AddressTableDataModule* table, const SettingsFile& settings,
                                   platform::Dialogs& dialogs, platform::PrinterDevice& printer)
    : QObject(&form),
      form_(form),
      labels_(labels),
      table_(table),
      settings_(settings),
      dialogs_(dialogs),
      printer_(printer) {
    setObjectName("LabelTabCommands");
}

// Defined here because the owned window and address source need their complete types to be
// destroyed.
LabelTabCommands::~LabelTabCommands() = default;

// An empty list stands for no address: no table or one that is not open, no book, or no entry
// selected. In database mode a missing table does not fall back to the book.
std::vector<std::string> LabelTabCommands::CurrentAddress() {
    const Globals& g = form_.Environment().globals;
    if (g.DatabaseMode) {
        if (table_ == nullptr) return {};
        if (!table_->Module().tblAddress().Active()) return {};
        return table_->Module().AddDbi().GetAddressLines();
    }
    addresses::TBookList* book = form_.Booklist();
    if (book == nullptr) return {};
    const int entry = form_.BookCommands().Tab().SelectedEntry();
    return entry >= 0 ? book->GetLines(entry) : std::vector<std::string>{};
}

// Gathers what a label window needs and replaces source_, which the window's parts are built on.
// An open window must therefore be closed before this is called, as both callers do.
LabelSheetFormParts LabelTabCommands::Parts() {
    Globals& g = form_.Environment().globals;
    // Database mode without a table is treated as book mode here, so the callbacks of the first
    // branch may use table_ unchecked.
    const bool database = g.DatabaseMode && table_ != nullptr;
    std::function<void(int, bool)> setTag;
    std::function<void(bool)> tagAll;
    std::function<void()> invertTags;
    if (database) {
        source_ = std::make_unique<AddressTableLabelSource>(table_->Module());
        setTag = [this](int index, bool tagged) {
            labels::LabelAddressSource& source = *source_;
            // The index is a position in the source's walk, not a record number, so the record is
            // reached by stepping: index 2 takes two steps and lands on the third. If the walk
            // ends earlier, nothing is written, but it is still closed.
            source.BeginWalk();
            for (int i = 0; i < index && !source.AtEnd(); ++i) source.Next();
            if (!source.AtEnd()) {
                addresses::tAddDbi& dbi = table_->Module().AddDbi();
                dbi.SetFieldText("TAG", tagged ? addresses::kTagged : "");
                dbi.PostRecord();
            }
            source.EndWalk();
        };
        // The main window's tag operations, one walk over the table each.
        tagAll = [this](bool tagged) {
            form_.RunCommand(tagged ? "TagAllRecords1Click" : "ClearAllTags1Click");
        };
        invertTags = [this] { form_.RunCommand("InvertallTags1Click"); };
    } else {
        // The source needs some book to refer to, even when none is open. The empty one is static
        // so that it outlives any window using it.
        static addresses::TBookList noBook;
        addresses::TBookList* book = form_.Booklist();
        source_ = std::make_unique<AddressBookLabelSource>(book != nullptr ? *book : noBook);
        // Each tag change of the book saves it once and refills the main window's book grid.
        const auto saveBook = [this, book] {
            // Callers check the book for null before they call this. The grid is refilled even
            // after a failed save, because the tags in memory have changed anyway.
            if (!book->SaveToFile())
                dialogs_.ShowMessage(
                    {platform::MessageKind::Error, platform::Buttons::Ok, book->LastSaveError()});
            form_.FillAddressBookGrid();
        };
        setTag = [book, saveBook](int index, bool tagged) {
            // An index outside the book is ignored, so no save follows for a tag that was not set.
            if (book == nullptr || index < 0 || index >= book->Count()) return;
            book->SetTag(index, tagged ? 1 : 0);
            saveBook();
        };
        tagAll = [book, saveBook](bool tagged) {
            if (book == nullptr) return;
            book->SetAllTags(tagged ? 1 : 0);
            saveBook();
        };
        invertTags = [book, saveBook] {
            if (book == nullptr) return;
            book->InvertTags();
            saveBook();
        };
    }
    // Designated initializers have to follow the order in which the struct declares its members.
    // The source is created above and stays owned by this object, not by the window.
    LabelSheetFormParts parts{
        .kinds = labels_.Kinds(),
        .globals = g,
        .dialogs = dialogs_,
        .printer = printer_,
        .source = *source_,
        .databaseMode = database,
        .setTag = std::move(setTag),
        .tagAll = std::move(tagAll),
        .invertTags = std::move(invertTags),
        // The current return address, not the lines stored under the default's name: the
        // envelope page names the chosen envelope's own default, which may store none.
        .returnLines = g.CurrentReturnAddress,
        .currentAddress = CurrentAddress(),
        .askSortField = [this]() -> std::optional<std::string> {
            addresses::TFldObj* names =
                form_.FldObj() != nullptr ? form_.FldObj()->Names() : nullptr;
            // The field the window's grid is sorted by comes first.
            const char* preset = form_.Environment().globals.MailLabelGrid == 1 ? "ORG" : "LAST";
            // Without the field names there is nothing to choose from, so the preset is the answer
            // and no dialog appears. An empty optional, by contrast, means that the user
            // cancelled.
            if (names == nullptr) return std::string(preset);
            // The callbacks look window_ up when they run, not when they are made, because the
            // window does not exist yet while its parts are being put together.
            TSortPrtForm sort(*names, preset, dialogs_, window_.get());
            if (sort.exec() != QDialog::Accepted) return std::nullopt;
            return sort.Result();
        },
        .confirmPrint =
            [this] {
                // The system's print dialog needs Qt's own printer. Any other device counts as
                // confirmed without a question.
                auto* device = dynamic_cast<platform::QtPrinterDevice*>(&printer_);
                if (device == nullptr) return true;
                QPrintDialog dialog(&device->Printer(), window_.get());
                return dialog.exec() == QDialog::Accepted;
            },
        .saveSettings =
            [this] {
                Globals& globals = form_.Environment().globals;
                // The loop takes only members of one type, since a braced list needs a single
                // element type. The headings and the numeric settings are written one by one
                // below.
                for (const auto member :
                     {&Globals::CenterLabelHorizontally, &Globals::CenterLabelVertically,
                      &Globals::AddressTitleOnLabels, &Globals::ReturnAddressTitleOnLabels,
                      &Globals::SmallBarCodeOnLabels, &Globals::HumanReadableBarCode})
                    WriteSetting(settings_, globals, member);
                WriteSetting(settings_, globals, &Globals::AddressHeading);
                WriteSetting(settings_, globals, &Globals::ReturnAddressHeading);
                WriteSetting(settings_, globals, &Globals::MailLabelToolBar);
                WriteSetting(settings_, globals, &Globals::MailLabelGrid);
                WriteSetting(settings_, globals, &Globals::PaintProgram);
                WriteSetting(settings_, globals, &Globals::MaximumLogosToShow);
            },
        .kindCaption = {},
        .titles = Titles(),
        .chooseFont = [this](const QFont& preset) -> std::optional<QFont> {
            // The font dialog returns a font even when it is cancelled, so only this flag tells a
            // choice from a refusal.
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(&ok, preset, window_.get());
            if (!ok) return std::nullopt;
            return chosen;
        },
        .askText = [this](const std::string& title, const std::string& prompt,
                          const std::string& preset,
                          bool lettersAndDigits) -> std::optional<std::string> {
            TInputDlg input;
            input.LabelCaption = QString::fromStdString(prompt);
            input.InputString = QString::fromStdString(preset);
            // This is the limit SaveCurrentLayout1Click asks for in layout names. The two heading
            // questions leave the input free.
            if (lettersAndDigits) input.SetValidInput(TValidInput::inAlphaNumber);
            (void)title;
            if (!RunInputDlgForm(input, window_.get())) return std::nullopt;
            return input.InputString.toStdString();
        },
        .chooseReturnAddress =
            [this](QWidget& parent, const QString& caption) -> std::optional<ChosenReturnAddress> {
            // The selection form needs the operations of this particular store. With another
            // store, or none, the answer is the same as for a cancelled dialog.
            auto* store = dynamic_cast<ReturnAddressObjects*>(
                form_.Environment().modules.returnAddresses.get());
            if (store == nullptr) return std::nullopt;
            Globals& globals = form_.Environment().globals;
            TSelectReturnForm editor({store->Operations(), globals, settings_, dialogs_,
                                      form_.Environment().shellDialogs},
                                     &parent);
            editor.setWindowTitle(caption);
            if (editor.exec() != QDialog::Accepted) return std::nullopt;
            // The dialog's outcome is taken from the globals: the default's name becomes the
            // description and the current lines become the text shown on the label.
            return ChosenReturnAddress{globals.DefaultReturnAddress, globals.CurrentReturnAddress};
        },
        .returnLinesOf =
            [this](const std::string& description) {
                // Without a store the caller gets an empty list and not an error.
                std::vector<std::string> lines;
                if (ReturnAddressStore* store = form_.Environment().modules.returnAddresses.get())
                    store->GetLines(description, lines);
                return lines;
            },
        .fieldText = {},
        .fieldTitle = {},
        .sampleLineLength = 60,
        .sampleLines = 6,
        .readCurrentAddress = [this] { return CurrentAddress(); },
        .hasCommand = [this](const std::string& handler) { return form_.HasCommand(handler); },
        .runCommand = [this](const std::string& handler) { form_.RunCommand(handler); },
        .saveToAddressBook =
            [this](const std::vector<std::string>& lines) {
                // Entries are added to the address book alone, so with no book open the lines are
                // dropped without a message.
                if (form_.Booklist() == nullptr) return;
                form_.BookCommands().Entries().NewAddressFromLines(lines);
            },
        .bitmaps = &form_.Environment().bitmaps,
    };
    if (database) {
        // These two are set only when the addresses come from the table. In book mode they stay
        // empty, and a caller has to test them before use.
        parts.fieldText = [this](const std::string& field) {
            return table_->Module().AddDbi().GetFieldText(field);
        };
        parts.fieldTitle = [this](const std::string& field) {
            addresses::TFldObj* names =
                form_.FldObj() != nullptr ? form_.FldObj()->Names() : nullptr;
            const std::string title = names != nullptr ? names->GetDisplayName(field) : "";
            // A field without a display name, or any field when the names are missing, is shown
            // under its own name.
            return title.empty() ? field : title;
        };
    }
    // The current address format, if there is one, replaces the sample sizes of 60 characters and
    // 6 lines set above.
    if (form_.AddrFrmtObj() != nullptr && form_.AddrFrmtObj()->Formats() != nullptr) {
        const addresses::AddressFormat& format = form_.AddrFrmtObj()->Formats()->Current();
        parts.sampleLineLength = format.MaxLineLength;
        int lines = 0;
        // Only lines with at least one filled slot count: a format of five lines of which one has
        // empty slots throughout gives four sample lines.
        for (const addresses::TAddressFormatLine& line : format.Lines)
            if (std::any_of(line.begin(), line.end(),
                            [](const std::string& slot) { return !slot.empty(); }))
                ++lines;
        parts.sampleLines = lines;
    }
    return parts;
}

std::vector<std::string> LabelTabCommands::Titles() const {
    std::vector<std::string> titles;
    // The titles come from the main form's own list. If it is missing or empty, the label window
    // uses its built-in titles.
    if (auto* list = form_.findChild<QListWidget*>("lbTitles"))
        for (int row = 0; row < list->count(); ++row)
            titles.push_back(list->item(row)->text().toStdString());
    return titles;
}

TNewLabelForm* LabelTabCommands::OpenLabelSheet(int kind, bool forCurrentAddress) {
    // The window goes before the source it reads from. In the other order it would hold a
    // reference to a destroyed object for a moment.
    window_.reset();
    source_.reset();
    // The kinds are loaded before Parts hands their table to the window.
    labels_.EnsureLabelKindsLoaded();
    LabelSheetFormParts parts = Parts();
    if (auto* button = form_.findChild<QAbstractButton*>(SheetButtonName(kind)))
        parts.kindCaption = button->text().trimmed().toStdString();
    window_ = std::make_unique<TNewLabelForm>(std::move(parts), kind, forCurrentAddress);
    // A window that reports itself unusable is destroyed without being shown, and callers get
    // null. Otherwise the pointer returned stays owned here and is valid until the next sheet is
    // opened or outlines are printed.
    if (!window_->Usable()) {
        window_.reset();
        return nullptr;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_.get();
}

void AskMiniLabelFeed(Globals& globals, const SettingsFile& settings, QWidget* parent) {
    TMiniLabelSetupForm feed(globals.MiniLabelFeed, parent);
    // Cancelling leaves both the global and the stored setting as they were.
    if (feed.exec() != QDialog::Accepted) return;
    globals.MiniLabelFeed = static_cast<std::uint8_t>(feed.Choice());
    WriteSetting(settings, globals, &Globals::MiniLabelFeed);
}

bool OfficeLabelUsesMiniSheet(int kind) {
    // Both ends belong to the range: 15 and 18 use the mini sheet, 14 and 19 do not.
    return kind >= 15 && kind <= 18;
}

TNewLabelForm* LabelTabCommands::OpenMiniSheet(int kind) {
    Globals& g = form_.Environment().globals;
    // A feed of 3 makes the form ask first. The sheet opens whatever the answer, and after a
    // cancel the value is still 3, so the next mini sheet asks again.
    if (g.MiniLabelFeed == 3) AskMiniLabelFeed(g, settings_, &form_);
    return OpenLabelSheet(kind);
}

void LabelTabCommands::PrintLabelforCurrentRecord1Click() {
    Globals& g = form_.Environment().globals;
    // A negative size means that no default has been chosen yet. The kinds must be loaded first
    // because the form is built on their table.
    if (g.DefaultLabelSize < 0) {
        labels_.EnsureLabelKindsLoaded();
        TDefLabForm choice(labels_.Kinds(), g.MetricMode, g.DefaultLabelSize, &form_);
        choice.exec();
        // The choice is read from the form whether or not it was accepted, so it may still be
        // negative. The check below then ends the command without opening a sheet.
        g.DefaultLabelSize = choice.Choice();
        WriteSetting(settings_, g, &Globals::DefaultLabelSize);
    }
    if (g.DefaultLabelSize < 0) return;
    OpenLabelSheet(g.DefaultLabelSize, true);
}

void LabelTabCommands::PrintLabelOutlines(int kind) {
    // Printing outlines borrows the one window slot, so a label sheet that is open gets closed.
    // The new window is never shown and is destroyed as soon as the printing returns.
    window_.reset();
    source_.reset();
    labels_.EnsureLabelKindsLoaded();
    window_ = std::make_unique<TNewLabelForm>(Parts(), kind, false);
    window_->PrintLabelOutlines();
    window_.reset();
}

void LabelTabCommands::SetMetricMode(bool metric) {
    Globals& g = form_.Environment().globals;
    // The flag is changed first because the steps below work from the globals.
    g.MetricMode = metric;
    form_.FillOfficeLabelList();
    WriteSetting(settings_, g, &Globals::MetricMode);
    // The same choice appears in two menus, so both pairs of items are kept in step. An item that
    // is not there is passed over.
    for (const char* name : {"USASizes1", "USAsizes2"})
        if (QAction* item = form_.MenuAction(name)) item->setChecked(!metric);
    for (const char* name : {"MetricSizes1", "MetricSizes2"})
        if (QAction* item = form_.MenuAction(name)) item->setChecked(metric);
    if (auto* mini = form_.findChild<QWidget*>("grpMiniLabels")) mini->setVisible(!metric);
    if (form_.HasCommand("EnvelopeUnitsChanged")) form_.RunCommand("EnvelopeUnitsChanged");
    // The kinds in memory belong to the former units, so they are cleared before loading. The
    // sheet buttons come last because they are set up from the reloaded kinds.
    labels_.Kinds().ClearLoaded();
    labels_.EnsureLabelKindsLoaded();
    SetupLabelSheetButtons(form_, g, labels_, form_.Environment().bitmaps);
}

LabelTabCommands& RegisterLabelTabCommands(TMainForm& form, LabelKindServices& labels,
                                           AddressTableDataModule* table,
                                           const SettingsFile& settings, platform::Dialogs& dialogs,
                                           platform::PrinterDevice& printer) {
    // There is no matching delete: the constructor makes the main form the parent, and the form
    // destroys the object.
    auto* commands = new LabelTabCommands(form, labels, table, settings, dialogs, printer);
    for (const SheetButtonKind& sheet : kSheetButtons) {
        auto* button = form.findChild<QAbstractButton*>(sheet.name);
        // A button missing from the form is skipped, and the others are still connected.
        if (button == nullptr) continue;
        const int kind = sheet.kind;
        // Passing the commands object as context ends the connection when that object is
        // destroyed, so a click cannot reach it afterwards.
        QObject::connect(button, &QAbstractButton::clicked, commands, [commands, kind] {
            // Mini kinds take the way round by OpenMiniSheet, which may have to ask for the sheet
            // feed first.
            if (labels::IsMiniKind(kind))
                commands->OpenMiniSheet(kind);
            else
                commands->OpenLabelSheet(kind);
        });
    }
    form.SetCommand("PrintLabelforCurrentRecord1Click",
                    [commands](QAction*) { commands->PrintLabelforCurrentRecord1Click(); });
    form.SetCommand("USASizes1Click", [commands](QAction*) { commands->SetMetricMode(false); });
    form.SetCommand("MetricSizes1Click", [commands](QAction*) { commands->SetMetricMode(true); });
    // The lambda keeps references to the form, the kinds and the dialogs, so they must outlive the
    // registered command. The units are read at each call and follow a later change.
    form.SetCommand("AdjustLabelText1Click", [&form, &labels, &dialogs](QAction*) {
        TLabelAdjustForm margins(labels.Kinds(), dialogs, form.Environment().globals.MetricMode,
                                 &form);
        margins.exec();
    });
    form.SetCommand("ChangeLabelLayout1Click", [commands, &form, &labels, &dialogs](QAction*) {
        TLabelCustomizeForm setup(labels.Kinds(), dialogs, form.Environment().globals.MetricMode,
                                  &form);
        // The setup form prints its test through the same outline printing as above, which closes
        // an open label sheet.
        setup.TestPrint = [commands](int kind) { commands->PrintLabelOutlines(kind); };
        setup.exec();
        // The buttons are set up again however the dialog was closed, since they depend on the
        // kinds it was given to edit.
        SetupLabelSheetButtons(form, form.Environment().globals, labels,
                               form.Environment().bitmaps);
    });
    form.SetCommand("MiniLabelSheetFeedOptions1Click", [&form, &settings](QAction*) {
        AskMiniLabelFeed(form.Environment().globals, settings, &form);
    });
    // The reference is for the caller's use only. The form keeps ownership, and the reference ends
    // with it.
    return *commands;
}

}  // namespace lks::shell
