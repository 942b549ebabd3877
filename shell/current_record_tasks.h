#pragma once

// The Database and Address Book tabs' tasks on the current address that this file serves:
// an envelope for it, and a message to it in the user's own e-mail program.

#include <QObject>
#include <QString>
#include <functional>

class QUrl;

namespace lks::shell {

class AddressTableDataModule;
class TMainForm;

class CurrentRecordTasks : public QObject {
  public:
    // Opens a link with the desktop (replaced in tests).
    using LinkOpener = std::function<bool(const QUrl&)>;

    CurrentRecordTasks(TMainForm& form, AddressTableDataModule* table);

    void SetLinkOpener(LinkOpener opener) { openLink_ = std::move(opener); }

    // The Envelopes tab's address box takes the current address; the Envelopes tab shows.
    void PrintEnvelopeForDatabaseRecord();
    void PrintEnvelopeForBookEntry();
    // A "mailto:" link to the current address, opened by the desktop's mail program.
    void StartEmailMessage();
    // Whether the current address has an e-mail address; says it has none otherwise.
    bool CheckEmailAddress();
    // The Tasks menus name the current address when they open.
    void Tasks1Click();
    void Tasks2Click();

  private:
    // The current address's e-mail address and name, by the address source.
    void AddressAndName(QString& address, QString& name) const;
    void Say(const std::string& text);
    // Sets the caption of the item of that name in the menu under `menuName`.
    void Recaption(const char* menuName, const char* item, const QString& caption);

    TMainForm& form_;
    AddressTableDataModule* table_;
    LinkOpener openLink_;
};

// Adds the commands to the main window, which owns them (find them as "CurrentRecordTasks").
CurrentRecordTasks& RegisterCurrentRecordTasks(TMainForm& form, AddressTableDataModule* table);

}  // namespace lks::shell
