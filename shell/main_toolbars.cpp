/*
 * Builds the three tool bars of the main window from constant tables and switches them between
 * captions, icons or both. CreateToolbarButtons fills an empty bar once with named buttons in
 * their design captions; SetupToolbar can then run for each change of mode, and
 * ClearToolbarCaptions blanks the captions again. The later steps keep no pointers: they look bars
 * and buttons up by object name, so the names in the tables tie the functions together. A
 * TScrollingToolbar is handled apart from plain widgets, since it places its own buttons and takes
 * its height from them.
 */
#include "shell/main_toolbars.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "shell/scrolling_toolbar.h"
#include "shell/toolbar_buttons.h"
#include "shell/unit_conversions.h"

namespace lks::shell {

namespace {

// The two glyph columns differ only for QuickFilterCMD and searchDibCMD, which swap SPYGLASS and
// QFILTER between mode 1 and mode 2. The row order is the order in which the buttons are created.
constexpr ToolbarButtonDefinition kDatabaseButtons[] = {
    {"NewCMD", "NOUVEAU", "NOUVEAU", "Ne&w Addr.", " New  Addr.", "Enter new record"},
    {"EditCMD", "EDIT", "EDIT", "&Edit Addr.", " Edit  Addr.", "Edit current record"},
    {"CopyCMD", "COPIER", "COPIER", "Cop&y Addr.", " Copy  Addr.", "Make a copy of current record"},
    {"DeleteCMD", "DELETE", "DELETE", "&Delete Addr.", " Delete Addr.", "Delete current record"},
    {"SetFilterCMD", "CONVERT", "CONVERT", "Set Filter", " Set Filter",
     "Set criteria to filter address list"},
    {"EditFilterCMD", "EDITFLTR", "EDITFLTR", "Edit Filter", "Edit Filter",
     "Edit criteria to filter address list"},
    {"QuickFilterCMD", "SPYGLASS", "QFILTER", "&Quick Filter", "Quick Filter",
     "Filter on one record and value"},
    {"CancelFilterCMD", "CANCFLT", "CANCFLT", "Cancel Filter", "Cancel Filter",
     "Remove all filtering"},
    {"searchDibCMD", "QFILTER", "SPYGLASS", "Search", "Search", "Search for text in Addresses"},
    {"VoiceDialCMD", "PHONE", "PHONE", "Dial Phone", " Dial Phone ", "Dial Telephone"},
};

// These rows leave out the hint, so it stays the empty default and the buttons get an empty tool
// tip text.
constexpr ToolbarButtonDefinition kAddressBookButtons[] = {
    {"NewBookCMD", "NEWBOOK", "NEWBOOK", "N&ew Book", "New Book"},
    {"OpenBookCMD", "BOOKOPEN", "BOOKOPEN", "Open &Book", "Open Book"},
    {"NewAddressCMD", "NOUVEAU", "NOUVEAU", "New &Addr.", " New Addr "},
    {"DeleteBkCMD", "DELETE", "DELETE", "Delete Addr&.", " Delete Addr "},
    {"SearchBkCMD", "SPYGLASS", "SPYGLASS", "&Search", "Search"},
    {"BkCapsCMD", "CAPS", "CAPS", "U&pper", "Upper"},
    {"bkMixedCMD", "MIXED", "MIXED", "Mi&xed", "Mixed"},
    {"bkLowerCMD", "LOWCASE", "LOWCASE", "Lo&wer", "Lower"},
    {"VoicePhone2CMD", "PHONE", "PHONE", "D&ial Phone", " Dial Phone "},
};

constexpr ToolbarButtonDefinition kEnvelopeButtons[] = {
    {"PrintCMD", "PRINT2", "PRINT2", "Print E&nv", "Print"},
    {"PrintListCMD", "BOOKOPEN", "BOOKOPEN", "Print L&ist", " Print List "},
    {"PrintTagsCMD", "BOOKTAG", "BOOKTAG", "Print &Tags", "Print Tags"},
    {"PasteCMD", "PASTE", "PASTE", "Paste", "Paste"},
    {"ClearCMD", "CLR", "CLR", "Clear", "Clear"},
    {"SearchCMD", "SPYGLASS", "SPYGLASS", "&Search", "Search"},
    {"ReturnCMD", "RETURN", "RETURN", "&Return", "Return"},
    {"LogoCMD", "PICT", "PICT", "Logo", "Logo"},
    {"UpperCaseCMD", "CAPS", "CAPS", "U&pper", "Caps"},
    {"MixedCaseCMD", "MIXED", "MIXED", "Mi&xed", "Mixed"},
    {"LowerCaseCMD", "LOWCASE", "LOWCASE", "Lo&wer", "Lower"},
};

// Button heights of modes 0, 1, 2 and bar heights of modes 0, 1, 2.
struct ModeHeights {
    // Both arrays are indexed by the mode number, so their order must follow the kToolbar
    // constants.
    int buttons[3];
    int bars[3];
};

// The values are design heights, before ScaleForScreen. Where the bar has a fixed height it is 4
// more than its buttons, for example 24 and 28 in mode 1, or 38 and 42 for the envelope bar in
// mode 2.
ModeHeights HeightsOf(MainToolbar toolbar) {
    switch (toolbar) {
        case MainToolbar::Database:
            // The scrolling toolbar's height follows its buttons.
            return {{18, 24, 41}, {18, 24, 41}};
        case MainToolbar::AddressBook:
            return {{18, 24, 41}, {22, 28, 45}};
        case MainToolbar::Envelopes:
            return {{18, 24, 38}, {22, 28, 42}};
    }
    // Reached only by a value outside the enumeration; all heights are then zero.
    return {};
}

}  // namespace

const char* ToolbarName(MainToolbar toolbar) {
    switch (toolbar) {
        case MainToolbar::Database:
            return "pnlTools";
        case MainToolbar::AddressBook:
            return "pnlBookToolbar";
        case MainToolbar::Envelopes:
            return "pnlEnvToolBar";
    }
    return "";
}

std::span<const ToolbarButtonDefinition> ToolbarButtons(MainToolbar toolbar) {
    switch (toolbar) {
        case MainToolbar::Database:
            return kDatabaseButtons;
        case MainToolbar::AddressBook:
            return kAddressBookButtons;
        case MainToolbar::Envelopes:
            return kEnvelopeButtons;
    }
    return {};
}

// On false, `heights` is left as it was, so a caller must test the result before using it. For the
// address book in mode 2 it gives a button of 41 and a bar of 45.
bool ToolbarHeightsFor(MainToolbar toolbar, int mode, ToolbarHeights& heights) {
    if (mode < 0 || mode > 2) return false;
    const ModeHeights all = HeightsOf(toolbar);
    heights = {all.buttons[mode], all.bars[mode]};
    return true;
}

// Meant for one call per bar: a second call would add another set of buttons with the same names,
// and the lookups by name could no longer tell them apart.
void CreateToolbarButtons(MainToolbar toolbar, QWidget& bar) {
    // SetupToolbar gets the bar passed in, but ClearToolbarCaptions finds it under the form by
    // this name.
    bar.setObjectName(ToolbarName(toolbar));
    if (dynamic_cast<TScrollingToolbar*>(&bar) != nullptr) {
        // The scrolling toolbar lays its buttons out itself.
        for (const ToolbarButtonDefinition& definition : ToolbarButtons(toolbar)) {
            auto* button = new QToolButton(&bar);
            button->setObjectName(definition.name);
            button->setText(definition.designCaption);
            button->setToolTip(definition.hint);
            // No layout gives the button a size here, so it must take the size its text needs.
            button->adjustSize();
        }
        return;
    }
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    for (const ToolbarButtonDefinition& definition : ToolbarButtons(toolbar)) {
        auto* button = new QToolButton(&bar);
        button->setObjectName(definition.name);
        button->setText(definition.designCaption);
        button->setToolTip(definition.hint);
        layout->addWidget(button);
    }
    // The stretch takes up the spare width, which keeps the buttons together at the left.
    layout->addStretch(1);
    // A narrow window cuts the row off at its right end instead of growing for it.
    bar.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void SetupToolbar(MainToolbar toolbar, QWidget& bar, int mode, const BitmapResources& bitmaps,
                  bool flat) {
    ToolbarHeights heights{};
    // An unknown mode stops here, before a button has been changed.
    if (!ToolbarHeightsFor(toolbar, mode, heights)) return;
    for (const ToolbarButtonDefinition& definition : ToolbarButtons(toolbar)) {
        auto* button = bar.findChild<QToolButton*>(definition.name);
        // A button missing from the bar is passed over and the rest are still set.
        if (button == nullptr) continue;
        switch (mode) {
            case kToolbarCaptionsOnly:
                SetButtonCaptionOnly(*button, definition.caption, heights.button);
                break;
            case kToolbarIconsOnly:
                SetButtonGlyphOnly(*button, bitmaps, definition.glyphOnly, heights.button, flat);
                break;
            // The mode was checked above, so this case is mode 2, with the second glyph column and
            // the caption.
            default:
                SetButtonGlyphAndCaption(*button, bitmaps, definition.glyphWithCaption,
                                         definition.caption, heights.button, flat);
                break;
        }
    }
    if (auto* scrolling = dynamic_cast<TScrollingToolbar*>(&bar)) {
        // The widths must be renewed first, because the new captions and glyphs need different
        // room than those of the previous mode and no box layout does it for this bar.
        for (const ToolbarButtonDefinition& definition : ToolbarButtons(toolbar))
            if (auto* button = bar.findChild<QToolButton*>(definition.name)) button->adjustSize();
        scrolling->SetButtonHeight(ScaleForScreen(heights.button));
        return;
    }
    // A plain bar is fixed at its own height, not the buttons'; in mode 0 the address book bar
    // scales 22 while its buttons scale 18.
    bar.setFixedHeight(ScaleForScreen(heights.bar));
}

// Bars and buttons that are not found are skipped, so this can run on a form that holds only some
// of them.
void ClearToolbarCaptions(QWidget& form) {
    for (MainToolbar toolbar :
         {MainToolbar::Database, MainToolbar::AddressBook, MainToolbar::Envelopes}) {
        auto* bar = form.findChild<QWidget*>(ToolbarName(toolbar));
        if (bar == nullptr) continue;
        for (const ToolbarButtonDefinition& definition : ToolbarButtons(toolbar))
            if (auto* button = bar->findChild<QToolButton*>(definition.name)) ClearCaption(*button);
    }
}

}  // namespace lks::shell
