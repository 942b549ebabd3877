// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "tabledb/table.h"

#include "shell/current_record_tasks.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>

#include "platform/dialogs.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/mailto_link.h"
#include "shell/main_form.h"

namespace lks::shell {

// The form becomes the QObject parent and deletes this object, so the handlers below may capture
// `this`. `table` may be null; AddressAndName then finds no address in database mode. Links go to
// OpenLink until SetLinkOpener puts another function in its place.
CurrentRecordTasks::CurrentRecordTasks(TMainForm& form, AddressTableDataModule* table)
    : QObject(&form), form_(form), table_(table), openLink_(&OpenLink) {
    setObjectName("CurrentRecordTasks");
    form.SetCommand("PrintEnvelopeForCurrentRecord2Click",
                    [this](QAction*) { PrintEnvelopeForDatabaseRecord(); });
    form.SetCommand("PrintEnvelopeForCurrentRecord3Click",
                    [this](QAction*) { PrintEnvelopeForBookEntry(); });
    // Both commands run the same method; AddressAndName decides by the database mode which address
    // it uses, not by the command that was clicked.
    for (const char* handler :
         {"StartEmailMessageinYourDefaultEmailProgram1Click", "EmailtoYourEmailClient1Click"})
        form.SetCommand(handler, [this](QAction*) { StartEmailMessage(); });
    form.SetCommand("Tasks1Click", [this](QAction*) { Tasks1Click(); });
    form.SetCommand("Tasks2Click", [this](QAction*) { Tasks2Click(); });
}

// A menu or item that does not exist is passed over silently, so the caption tables of the callers
// may name items the form lacks.
void CurrentRecordTasks::Recaption(const char* menuName, const char* item, const QString& caption) {
    QAction* menu = form_.MenuAction(menuName);
    if (menu == nullptr || menu->menu() == nullptr) return;
    for (QAction* action : menu->menu()->actions())
        if (action->objectName() == item) action->setText(caption);
}

void CurrentRecordTasks::Tasks1Click() {
    const Globals& g = form_.Environment().globals;
    // The name is the first line of the current address. front() on an empty vector is undefined,
    // so an empty address gives an empty name and captions that end after the colon.
    const QString name =
        g.CurrentAddress.empty() ? QString() : QString::fromStdString(g.CurrentAddress.front());
    const std::pair<const char*, QString> captions[] = {
        {"PrintEnvelopeForCurrentRecord2", "Print &Envelope for: " + name},
        {"PrintLabelforCurrentRecord1", "Print &Label for: " + name},
        {"WriteLetterforCurrentRecord1", "&Write Letter to: " + name},
        {"EmailCurrentRecord1", "Em&ail to: " + name},
        {"DialCurrentRecord1", "Dial Phone for: " + name},
        {"SavetoAddressBook1", "&Save to Address Book (" + name + ")"},
        {"CurrentAddresstoClipboard1", "Current Address to Clipboard (" + name + ")"},
    };
    for (const auto& [item, caption] : captions) Recaption("Tasks1", item, caption);
    if (QAction* menu = form_.MenuAction("Tasks1"); menu != nullptr && menu->menu() != nullptr)
        for (QAction* action : menu->menu()->actions()) {
            // Kind 1 shows only the pack item, kind 2 shows both this and the optimize item, and
            // other kinds hide the two.
            if (action->objectName() == "PackandReindexCurrentTable1")
                action->setVisible(g.DatabaseKind == 1 || g.DatabaseKind == 2);
            if (action->objectName() == "OptimizeTable1") action->setVisible(g.DatabaseKind == 2);
        }
}

// The name comes straight from the description box, so the captions follow what the box holds when
// the menu opens, not a stored record.
void CurrentRecordTasks::Tasks2Click() {
    auto* description = form_.findChild<QLineEdit*>("edDescription");
    const QString name = description != nullptr ? description->text() : QString();
    const std::pair<const char*, QString> captions[] = {
        {"PrintEnvelopeForCurrentRecord3", "Print &Envelope for: " + name},
        {"PrintLabelforCurrentRecord3", "Print &Label for: " + name + "?"},
        {"WriteLetterforCurrentRecord3", "&Write Letter to: " + name},
        {"EmailCurrentRecord3", "Em&ail to: " + name},
        {"DialCurrentRecord2", "Dial Phone for: " + name},
        {"CurrentBookAddresstoClipboard1", "Current Address to Clipboard  (" + name + ")"},
    };
    for (const auto& [item, caption] : captions) Recaption("Tasks2", item, caption);
}

// The address lines are joined with line breaks and replace the whole text of the box, so an empty
// current address clears it. The tab is selected even when the box is not found.
void CurrentRecordTasks::PrintEnvelopeForDatabaseRecord() {
    const std::vector<std::string>& lines = form_.Environment().globals.CurrentAddress;
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    if (auto* memo = form_.findChild<QTextEdit*>("AddressMemo"))
        memo->setPlainText(text.join('\n'));
    form_.SelectTab(MainTab::Envelopes);
}

void CurrentRecordTasks::PrintEnvelopeForBookEntry() {
    auto* entry = form_.findChild<QPlainTextEdit*>("mmoBook");
    // Only plain text is carried over; without a book entry box the address box is emptied rather
    // than left with an earlier address.
    if (auto* memo = form_.findChild<QTextEdit*>("AddressMemo"))
        memo->setPlainText(entry != nullptr ? entry->toPlainText() : QString());
    form_.SelectTab(MainTab::Envelopes);
}

// In database mode the values come from the table's current record, otherwise from the address
// book's edit boxes. Where a source is missing the arguments stay as they were, so callers pass in
// empty strings and then fail their '@' test.
void CurrentRecordTasks::AddressAndName(QString& address, QString& name) const {
    if (form_.Environment().globals.DatabaseMode) {
        if (table_ == nullptr) return;
        addresses::TDBIDM& module = table_->Module();
        // The fields are read only from an open table that has records; otherwise there is no
        // current record to take them from.
        if (!module.tblAddress().Active() || module.tblAddress().IsEmpty()) return;
        addresses::tAddDbi& dbi = module.AddDbi();
        address = QString::fromStdString(dbi.GetFieldText("EMAIL")).trimmed();
        // With FIRST or LAST empty, the joining space ends up at one edge and trimming drops it;
        // with both empty the name is empty too.
        name = QString::fromStdString(dbi.GetFieldText("FIRST") + " " + dbi.GetFieldText("LAST"))
                   .trimmed();
        return;
    }
    if (auto* mail = form_.findChild<QLineEdit*>("edMisc2")) address = mail->text().trimmed();
    if (auto* description = form_.findChild<QLineEdit*>("edDescription"))
        name = description->text().trimmed();
}

// Only the presence of '@' is tested here. StartEmailMessage asks for more, since MailtoUrl must
// also accept the address, so true here does not promise that a link can be built.
bool CurrentRecordTasks::CheckEmailAddress() {
    QString address;
    QString name;
    AddressAndName(address, name);
    if (address.contains('@')) return true;
    Say(name.toStdString() + " has no valid Email Address");
    return false;
}

void CurrentRecordTasks::StartEmailMessage() {
    QString address;
    QString name;
    AddressAndName(address, name);
    // The link is built from the record's fields one by one, each percent-encoded; an address
    // that could add recipients or headers is not valid either.
    const std::optional<QUrl> link =
        address.contains('@') ? MailtoUrl(name, address) : std::nullopt;
    if (!link) {
        Say(name.toStdString() + " has no valid Email Address");
        return;
    }
    // The opener's result is the only sign of failure: false means the link could not be handed
    // over, and the user is told so.
    if (!openLink_(*link)) Say("No e-mail program could be started for " + address.toStdString());
}

void CurrentRecordTasks::Say(const std::string& text) {
    form_.Environment().dialogs.ShowMessage(
        {platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

// The caller gets a reference and must not delete the object: the constructor has made the form
// its parent.
CurrentRecordTasks& RegisterCurrentRecordTasks(TMainForm& form, AddressTableDataModule* table) {
    return *new CurrentRecordTasks(form, table);
}

}  // namespace lks::shell
