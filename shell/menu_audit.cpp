/*
 * Walks the main form's menus and tool bars, sets off what a user could choose and writes a
 * transcript line for each step. Run goes tab by tab through AuditTab, which hands items to Choose
 * and buttons to Click; both note the windows already open, act, and let Settle report and close
 * the new ones. A command that opens a modal form does not return until that form closes, so a
 * repeating timer calls EscapeModal from within the form's own event loop to answer it. Exit items
 * are held back during the walk, and the last one found is run at the end.
 */
#include "shell/menu_audit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <array>
#include <optional>
#include <span>

#include "shell/core/dialog_script.h"
#include "shell/main_form.h"
#include "shell/main_menus.h"
#include "shell/main_toolbars.h"

namespace lks::shell {

namespace {

// Indexed by the value of MainTab, so the order must match that enumeration.
constexpr std::array<const char*, kMainTabCount> kTabNames = {
    "Documents", "Database", "Address Book", "Envelopes", "Labels"};

const char* TabName(MainTab tab) {
    return kTabNames[static_cast<std::size_t>(tab)];
}

// Goes by the start of the entry's name in any letter case, not by its caption or handler.
bool EndsProgram(const MenuItemSpec& item) {
    return QString(item.name).startsWith("exit", Qt::CaseInsensitive);
}

std::string Text(const QString& text) {
    return EscapeForTranscript(text.toStdString());
}

// The toolbar of a tab, if it has one.
std::optional<MainToolbar> ToolbarOf(MainTab tab) {
    switch (tab) {
        case MainTab::Database:
            return MainToolbar::Database;
        case MainTab::AddressBook:
            return MainToolbar::AddressBook;
        case MainTab::Envelopes:
            return MainToolbar::Envelopes;
        default:
            return std::nullopt;
    }
}

// Whether a top-level widget is a window a user sees (not a menu, tip or pop-up).
bool IsShownWindow(const QWidget& widget) {
    if (!widget.isVisible() || !widget.isWindow()) return false;
    const Qt::WindowType type = widget.windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
           qobject_cast<const QMenu*>(&widget) == nullptr;
}

}  // namespace

MenuAudit::MenuAudit(TMainForm& form, std::FILE* transcript)
    : form_(form), transcript_(transcript) {
    // Every 30 milliseconds EscapeModal takes one step, so a form that ignores the first answer
    // gets a stronger one at the next tick.
    escaper_.setInterval(30);
    connect(&escaper_, &QTimer::timeout, this, &MenuAudit::EscapeModal);
    // The observer holds `this`, so the destructor must take it off the form again. Handlers run
    // only because a menu opens are left out of the transcript by the opening_ flag.
    form_.SetCommandObserver([this](const std::string& handler, bool found) {
        if (!opening_) Write("command " + handler + (found ? " ran" : " missing"));
    });
}

MenuAudit::~MenuAudit() {
    form_.SetCommandObserver(nullptr);
}

void MenuAudit::Write(const std::string& line) {
    std::fprintf(transcript_, "larkspur-audit: %s\n", line.c_str());
    // Flushed line by line, so a reading process sees each step at once and loses none if the
    // program stops abruptly.
    std::fflush(transcript_);
}

void MenuAudit::Run() {
    // Must run before the first item is chosen: without it the first modal form would hold the
    // walk for good.
    escaper_.start();
    for (int tab = 0; tab < kMainTabCount; ++tab) AuditTab(static_cast<MainTab>(tab));
    // The last tab's Exit ends the program; its questions are answered as the others were.
    form_.SelectTab(static_cast<MainTab>(kMainTabCount - 1));
    // Each tab with an Exit item overwrites these fields, so they describe the last one met. Its
    // tab is selected first.
    if (QAction* exit = form_.MenuAction(exitName_)) {
        Write("item " + exitHead_ + Text(exitPath_));
        exit->trigger();
    }
    escaper_.stop();
    Write("end");
    // Kept open by a question answered with Escape: closed as a logout closes it.
    if (!form_.Closed()) form_.CloseForShutdown();
}

void MenuAudit::AuditTab(MainTab tab) {
    form_.SelectTab(tab);
    Settle();
    const std::span<const MenuItemSpec> items = MainMenuItems(tab);
    // The plain captions of the open menus, and their names, by depth.
    std::array<QString, 3> captions;
    // One slot for each depth from 0 to 2. An entry overwrites its own slot, and a path reads only
    // the slots up to the item's depth, so leftovers from a deeper earlier item do no harm. With
    // "File" in slot 0 and "Open" in slot 1, the path on the Database tab is "Database > File >
    // Open".
    std::array<QString, 3> menus;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const MenuItemSpec& item = items[i];
        if (std::string_view(item.name).starts_with("Sep") || std::string_view(item.caption) == "-")
            continue;
        // An entry is a menu when the next one lies deeper; the last entry is therefore always an
        // item.
        const bool isMenu = i + 1 < items.size() && items[i + 1].depth > item.depth;
        captions[static_cast<std::size_t>(item.depth)] = PlainCaption(item.caption).trimmed();
        menus[static_cast<std::size_t>(item.depth)] = item.name;
        if (isMenu) continue;

        QString path = TabName(tab);
        for (int d = 0; d <= item.depth; ++d) path += " > " + captions[static_cast<std::size_t>(d)];
        const std::string head = std::string(TabName(tab)) + " " + item.name + " ";
        if (EndsProgram(item)) {
            Write("skipped " + head + "ends the program");
            exitName_ = item.name;
            exitHead_ = head;
            exitPath_ = path;
            continue;
        }
        // Open the menus down to the item, as a user does: their handlers set the items.
        opening_ = true;
        // Outer menus go first. Emitting the signal runs the opening handlers without showing a
        // pop-up, and it must come before the checks below, since those handlers may hide or
        // disable the item.
        for (int d = 0; d < item.depth; ++d) {
            if (auto* menu = form_.findChild<QMenu*>(menus[static_cast<std::size_t>(d)] + "Menu"))
                emit menu->aboutToShow();
        }
        opening_ = false;
        QAction* action = form_.MenuAction(item.name);
        if (action == nullptr || !action->isVisible()) {
            Write("skipped " + head + "hidden");
            continue;
        }
        if (!action->isEnabled()) {
            Write("skipped " + head + "disabled");
            continue;
        }
        Write("item " + head + Text(path));
        Choose(*action);
    }

    const auto toolbar = ToolbarOf(tab);
    if (!toolbar) return;
    auto* bar = form_.findChild<QWidget*>(ToolbarName(*toolbar));
    for (const ToolbarButtonDefinition& definition : ToolbarButtons(*toolbar)) {
        auto* button = bar != nullptr ? bar->findChild<QAbstractButton*>(definition.name) : nullptr;
        const std::string head = std::string(TabName(tab)) + " " + definition.name + " ";
        // Asks whether the button would show if the form does, so a hidden parent in between
        // counts as hidden too.
        if (button == nullptr || !button->isVisibleTo(&form_)) {
            Write("skipped " + head + "hidden");
            continue;
        }
        if (!button->isEnabled()) {
            Write("skipped " + head + "disabled");
            continue;
        }
        Write("button " + head +
              Text(QString(TabName(tab)) + " > Toolbar > " +
                   PlainCaption(definition.caption).trimmed()));
        Click(*button);
    }
}

void MenuAudit::Choose(QAction& action) {
    // The snapshot is what lets Settle tell windows this step opened from older ones. Only the
    // addresses are compared; the pointers are not followed.
    windowsBefore_.clear();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (IsShownWindow(*widget)) windowsBefore_.insert(widget);
    action.trigger();
    Settle();
}

void MenuAudit::Click(QAbstractButton& button) {
    windowsBefore_.clear();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (IsShownWindow(*widget)) windowsBefore_.insert(widget);
    button.click();
    Settle();
}

// The order matters: events run first so that windows opened late can appear, then new windows are
// reported while they still exist and closed, and last the events that closing caused are handled.
// Each round ends when no events are left or after about 20 milliseconds.
void MenuAudit::Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == &form_ || !IsShownWindow(*widget) || windowsBefore_.count(widget) != 0)
            continue;
        Write("window " + Text(widget->objectName()) + " " + Text(widget->windowTitle()));
        WriteLeastSize(*widget);
        widget->close();
    }
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void MenuAudit::WriteLeastSize(const QWidget& window) {
    // Takes the larger value in each direction: a hint of 300 by 200 with a set minimum of 250 by
    // 240 gives 300 by 240.
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    const QString name =
        window.objectName().isEmpty() ? QStringLiteral("(unnamed)") : window.objectName();
    Write("least " + Text(name) + " " + std::to_string(least.width()) + " " +
          std::to_string(least.height()));
}

void MenuAudit::EscapeModal() {
    // A pop-up is dealt with first and alone; a modal form beneath it waits for the next tick.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        Write("popup " + Text(popup->objectName()));
        popup->close();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    // A form is reported once, at the first tick that meets it, and the count of tries starts
    // over. The guarded pointer turns null when the form is destroyed.
    if (modal != escaped_) {
        escaped_ = modal;
        escapeTries_ = 0;
        Write("form " + Text(modal->objectName()) + " " + Text(modal->windowTitle()));
        WriteLeastSize(*modal);
    }
    // The first tick sends Escape; later ticks find the count above zero and reject the dialog, or
    // close a modal widget that is not a QDialog.
    if (escapeTries_++ == 0) {
        // Escape, as a user answers it; a form that takes no Escape is cancelled next time.
        QWidget* target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

}  // namespace lks::shell
