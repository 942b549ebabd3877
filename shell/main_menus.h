#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace lks::shell {

// The five tabs of the main window, in page order.
enum class MainTab { Documents = 0, Database = 1, AddressBook = 2, Envelopes = 3, Labels = 4 };
inline constexpr int kMainTabCount = 5;

// One entry of a tab's main menu, listed in menu order. Depth 0 is a menu of the menu bar
// (a top-level command when no deeper entry follows it), depth 1 an item of that menu and
// depth 2 an item of the sub-menu above it.
struct MenuItemSpec {
    enum Flags : unsigned {
        kNone = 0,
        kCheckable = 1,   // a check item
        kChecked = 2,     // checked at start
        kRadio = 4,       // one of the checkable items of its menu, one checked at a time
        kHidden = 8,      // hidden at start
        kClearable = 16,  // a radio item that a click on it unchecks when it is checked
    };

    int depth;
    const char* name;           // the component name; "-" for a separator
    const char* caption;        // with "&" before the accelerator character
    const char* shortcut = "";  // in QKeySequence's portable text form
    // The handler the item runs, by name; empty: the name followed by "Click". For a menu,
    // the handler runs when the menu opens.
    const char* handler = "";
    unsigned flags = kNone;

    std::string HandlerName() const;
};

// The entries of a tab's main menu.
std::span<const MenuItemSpec> MainMenuItems(MainTab tab);

// The tab whose main menu has an entry (item, menu or separator) of that name; none when no
// tab's menu has one. Entry names are unique across the tabs.
std::optional<MainTab> MainMenuTabOf(std::string_view name);

// The caption as shown: accelerator marks taken out ("E&xit" gives "Exit", "&&" gives "&").
QString PlainCaption(const QString& caption);

// One tab's main menu, built from its entries: the menus of the menu bar and, by name,
// every action of it (items, sub-menus and menus).
struct BuiltMainMenu {
    std::vector<QAction*> barActions;  // in menu-bar order
    std::vector<QMenu*> menus;         // every menu and sub-menu, owned by the parent widget
};

// Runs a handler by name: `sender` is the item chosen, or the menu's action for a menu that
// opens.
using MenuDispatch = std::function<void(const std::string& handler, QAction* sender, bool opening)>;

// Builds the menus and actions of a tab, owned by `owner`, each action named after its entry.
BuiltMainMenu BuildMainMenu(MainTab tab, QWidget& owner, const MenuDispatch& dispatch);

}  // namespace lks::shell
