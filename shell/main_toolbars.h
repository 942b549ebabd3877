#pragma once

#include <span>

class QWidget;

namespace lks::shell {

class BitmapResources;

// The three toolbars of the main window whose look the View menus choose.
enum class MainToolbar { Database, AddressBook, Envelopes };

// One button: its component name, its glyph in mode 1 (icons only) and in mode 2 (icons and
// captions), its caption in modes 0 and 2, and its design-time caption and hint.
struct ToolbarButtonDefinition {
    const char* name;
    const char* glyphOnly;
    const char* glyphWithCaption;
    const char* caption;
    const char* designCaption;
    const char* hint = "";
};

// The bar's component name and its buttons in order.
const char* ToolbarName(MainToolbar toolbar);
std::span<const ToolbarButtonDefinition> ToolbarButtons(MainToolbar toolbar);

// Toolbar modes: 0 captions only, 1 icons only, 2 icons and captions.
inline constexpr int kToolbarCaptionsOnly = 0;
inline constexpr int kToolbarIconsOnly = 1;
inline constexpr int kToolbarIconsAndCaptions = 2;

// Design heights of a mode: the buttons and the bar; nothing for a mode outside 0 to 2.
struct ToolbarHeights {
    int button;
    int bar;
};
bool ToolbarHeightsFor(MainToolbar toolbar, int mode, ToolbarHeights& heights);

// Creates the bar's buttons in `bar` (with a horizontal layout), design captions shown.
void CreateToolbarButtons(MainToolbar toolbar, QWidget& bar);

// Sets each button of the bar for the mode (captions, glyphs, heights scaled to the screen;
// flat when `flat`) and the bar's height; a scrolling toolbar takes the buttons' height. A
// mode outside 0 to 2 leaves the bar untouched.
void SetupToolbar(MainToolbar toolbar, QWidget& bar, int mode, const BitmapResources& bitmaps,
                  bool flat);

// Empties the caption of every button of the three toolbars found under `form`.
void ClearToolbarCaptions(QWidget& form);

}  // namespace lks::shell
