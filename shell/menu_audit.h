#pragma once

// For tests that start the program as a process. When the environment variable
// LARKSPUR_MENU_AUDIT is set, the program chooses, once it shows, every visible and enabled
// item of the five tabs' menus and every button of their toolbars, tab by tab, as a user
// would (the item's menu is opened first), and writes to `transcript` (standard error):
//     larkspur-audit: item <tab> <name> <menu path>
//     larkspur-audit: button <tab> <name> <toolbar path>
//     larkspur-audit: skipped <tab> <name> <hidden|disabled|ends the program>
// before each; while it runs
//     larkspur-audit: command <handler> <ran|missing>
//     larkspur-audit: form <object name> <title>        (a modal form, answered with Escape)
//     larkspur-audit: window <object name> <title>      (a window left open, then closed)
//     larkspur-audit: least <object name> <width> <height>  (after each of the two above: the
//                                                        least size its layout allows)
// and, after the last tab, the last tab's Exit item as an item of its own, then
// "larkspur-audit: end" (a window that a question kept open is then closed without
// questions). The dialogs service's lines ("larkspur-dialog: ...") fall between them. A menu
// path is the tab's name and the plain captions of the menus down to the item, joined by
// " > " ("Database > File > Open"); a toolbar button's is "<tab> > Toolbar > <caption>".

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

class QAbstractButton;
class QAction;
class QWidget;

namespace lks::shell {

class TMainForm;
enum class MainTab;

inline constexpr std::string_view kMenuAuditVariable = "LARKSPUR_MENU_AUDIT";

class MenuAudit : public QObject {
  public:
    MenuAudit(TMainForm& form, std::FILE* transcript);
    ~MenuAudit() override;

    // Walks every tab, then closes the program through the last tab's Exit.
    void Run();

  private:
    void AuditTab(MainTab tab);
    void Choose(QAction& action);
    void Click(QAbstractButton& button);
    // Lets deferred work run, then closes and reports the windows the step left open.
    void Settle();
    void EscapeModal();
    void WriteLeastSize(const QWidget& window);
    void Write(const std::string& line);

    TMainForm& form_;
    std::FILE* transcript_;
    QTimer escaper_;
    QPointer<QWidget> escaped_;
    int escapeTries_ = 0;
    // The Exit item seen last, which ends the audit.
    QString exitName_;
    std::string exitHead_;
    QString exitPath_;
    bool opening_ = false;  // a menu's opening handler runs: not a command of the item
    std::set<QWidget*> windowsBefore_;
};

}  // namespace lks::shell
