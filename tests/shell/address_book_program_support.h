#pragma once

// The Address Book tab in the program as shipped: a data folder whose default book holds the
// test's entries, the program started over it on that tab, and the program's own forms (the
// input dialog, the question form) answered in the order they come.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addresses/address_book.h"
#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/choice_form.h"
#include "shell/core/globals.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/popup_form.h"
#include "shell/question_form.h"
#include "tests/shell/address_book_tab_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell::testing {

// Answers the program's own modal forms from a script, in the order they are shown, and records
// what each one asked. A form shown with no answer left stays open for the test's own watchers.
class FormScript {
  public:
    enum class Kind { Input, Ask, Choice };
    struct Call {
        Kind kind;
        QString message;   // the input dialog's label; the question
        QString caption1;  // the input dialog's start text; the first button's caption
    };

    FormScript() {
        timer_ = std::make_unique<QTimer>();
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
        timer_->start(5);
    }

    // The input dialog: its edit gets text, then OK (ok) or Cancel is pressed.
    void AnswerInput(bool ok, const QString& text) {
        answers_.push_back([this, ok, text](QWidget& modal) {
            auto* form = dynamic_cast<TInputDlgForm*>(&modal);
            if (form == nullptr) return false;
            calls_.push_back({Kind::Input, form->Label1->text(), form->Edit1->text()});
            form->Edit1->setText(text);
            (ok ? form->BitBtn1 : form->BitBtn2)->click();
            return true;
        });
    }
    // The question form: button 1 to 3 is pressed; 0 closes it without a button.
    void AnswerAsk(int button) {
        answers_.push_back([this, button](QWidget& modal) {
            auto* form = dynamic_cast<TDiaForm*>(&modal);
            if (form == nullptr) return false;
            calls_.push_back({Kind::Ask, form->Label1->text(), form->Btn1->text()});
            QPushButton* buttons[] = {form->Btn1, form->Btn2, form->btn3};
            if (button == 0)
                form->reject();
            else
                buttons[button - 1]->click();
            return true;
        });
    }

    // The caption-less choice form: button 1 to 3 is pressed; 0 presses its own Cancel.
    void AnswerChoice(int button) {
        answers_.push_back([this, button](QWidget& modal) {
            auto* form = dynamic_cast<TDlgForm*>(&modal);
            if (form == nullptr) return false;
            calls_.push_back({Kind::Choice, form->Button1->text(), form->Button2->text()});
            QPushButton* buttons[] = {form->AbortCMD, form->Button1, form->Button2, form->Button3};
            buttons[button]->click();
            return true;
        });
    }

    const std::vector<Call>& Calls() const { return calls_; }
    std::size_t Pending() const { return answers_.size(); }

  private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (answers_.empty() || modal == nullptr || !modal->isVisible() || modal == answered_)
            return;
        if (answers_.front()(*modal)) {
            answered_ = modal;
            answers_.pop_front();
        }
    }

    std::deque<std::function<bool(QWidget&)>> answers_;
    std::vector<Call> calls_;
    QPointer<QWidget> answered_;
    std::unique_ptr<QTimer> timer_;
};

// The program as shipped started over a data folder whose default book holds the entries, on the
// Address Book tab.
class BookProgramTest : public ProgramTest {
  protected:
    explicit BookProgramTest(const std::vector<BookEntry>& entries) {
        std::filesystem::create_directories(Books());
        WriteBook(DefaultBook(), entries);
        Start();
        ClosePopup();
        Form().SelectTab(MainTab::AddressBook);
    }
    ~BookProgramTest() override {
        ClosePopup();
        program.reset();
    }

    // The first start's greeting, shown over the sample table.
    static void ClosePopup() {
        if (PopupForm) PopupForm->close();
    }

    std::filesystem::path Books() const { return Data() / "AddBooks"; }
    std::filesystem::path DefaultBook() const { return Books() / "Default.bks"; }

    Globals& G() { return Form().Environment().globals; }
    AddressBookCommands& Commands() { return Form().BookCommands(); }
    AddressBookTab& Tab() { return Commands().Tab(); }
    addresses::TBookList& Book() { return *Form().Booklist(); }
    QTableWidget& Grid() { return *Component<QTableWidget>(Form(), "AddBkGrid"); }
    // The description shown in the row, and the row showing the description (-1: none).
    std::string RowText(int row) {
        const QTableWidgetItem* item = Grid().item(row, 1);
        return item == nullptr ? std::string() : item->text().toStdString();
    }
    int RowOf(const std::string& description) {
        for (int row = 0; row < Grid().rowCount(); ++row)
            if (RowText(row) == description) return row;
        return -1;
    }
    // The editor's texts.
    std::string Description() {
        return Component<QLineEdit>(Form(), "edDescription")->text().toStdString();
    }
    std::string Lines() {
        return Component<QPlainTextEdit>(Form(), "mmoBook")->toPlainText().toStdString();
    }
    std::string Misc(int field) {
        const std::string name = "edMisc" + std::to_string(field);
        return Component<QLineEdit>(Form(), name.c_str())->text().toStdString();
    }
    std::string BookName() {
        return Component<QLabel>(Form(), "lblBookName")->text().toStdString();
    }
    std::string IniText() const {
        return std::filesystem::exists(Ini()) ? lks::testing::ReadText(Ini()) : std::string();
    }
    void Run(const char* handler) { Form().RunCommand(handler); }

    FormScript forms;
};

}  // namespace lks::shell::testing
