/*
 * Runs a dialog that turns a typed ZIP into a city and state and passes them on as one line of
 * text. A search, started by the button or by Enter in the edit, fills the two result labels. The
 * copy and insert actions read those labels back, so the labels themselves are the form's store of
 * the city and state. An empty city label stands for having no result. The ZIP module, the shell
 * and the document editor are held by reference and must outlive the dialog.
 */
#include "addresses/forms/zip_lookup_form.h"

#include "addresses/forms/zip_form_search.h"
#include "addresses/forms/zip_key_filter.h"
#include "addresses/zip_module.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace lks::addresses {

// The child widgets get the dialog as parent, which deletes them. notice_ is built from
// warningPanel_, so the panel must stay declared before it in the class: members are initialised
// in declaration order.
TZipLookupForm::TZipLookupForm(TZipModule& zips, TZipShell& shell, TZipDocumentInput& editor,
                               QWidget* parent)
    : QDialog(parent),
      zips_(zips),
      shell_(shell),
      editor_(editor),
      zipEdit_(new QLineEdit(this)),
      searchButton_(new QPushButton(QStringLiteral(" &Search "), this)),
      clipboardButton_(new QPushButton(QStringLiteral("&Save to Clipboard"), this)),
      insertButton_(new QPushButton(QStringLiteral("&Insert in Document"), this)),
      closeButton_(new QPushButton(QStringLiteral(" &Close "), this)),
      cityCaption_(new QLabel(QStringLiteral("City: "), this)),
      stateCaption_(new QLabel(QStringLiteral("State: "), this)),
      cityLabel_(new QLabel(this)),
      stateLabel_(new QLabel(this)),
      warningPanel_(new QLabel(this)),
      notice_(warningPanel_) {
    setObjectName(QStringLiteral("ZipLookupForm"));
    setWindowTitle(QStringLiteral("Zip Code Lookup Form"));
    zipEdit_->setObjectName(QStringLiteral("edZip"));
    searchButton_->setObjectName(QStringLiteral("SEarchCMD"));
    clipboardButton_->setObjectName(QStringLiteral("Button1"));
    insertButton_->setObjectName(QStringLiteral("Button2"));
    closeButton_->setObjectName(QStringLiteral("CloseCMD"));
    cityCaption_->setObjectName(QStringLiteral("Label1"));
    stateCaption_->setObjectName(QStringLiteral("Label2"));
    cityLabel_->setObjectName(QStringLiteral("lblCity"));
    stateLabel_->setObjectName(QStringLiteral("lblState"));
    warningPanel_->setObjectName(QStringLiteral("pnlWarning"));
    warningPanel_->setAlignment(Qt::AlignCenter);
    warningPanel_->setFrameShape(QFrame::Panel);
    warningPanel_->hide();
    // The result widgets start hidden and are shown by the first accepted search; this list must
    // match the one in SEarchCMDClick, or a widget would stay hidden.
    for (QWidget* w :
         {static_cast<QWidget*>(cityCaption_), static_cast<QWidget*>(stateCaption_),
          static_cast<QWidget*>(cityLabel_), static_cast<QWidget*>(stateLabel_),
          static_cast<QWidget*>(clipboardButton_), static_cast<QWidget*>(insertButton_)})
        w->hide();
    // Push buttons in a QDialog are auto-default, so Enter could press one of them; with this off,
    // Enter in the edit is left to the key filter.
    for (QPushButton* b : {searchButton_, clipboardButton_, insertButton_, closeButton_})
        b->setAutoDefault(false);

    auto* result = new QGridLayout;
    result->addWidget(cityCaption_, 0, 0);
    result->addWidget(cityLabel_, 0, 1);
    result->addWidget(stateCaption_, 1, 0);
    result->addWidget(stateLabel_, 1, 1);
    auto* search = new QHBoxLayout;
    search->addWidget(zipEdit_);
    search->addWidget(searchButton_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clipboardButton_);
    buttons->addWidget(insertButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addLayout(result);
    layout->addWidget(warningPanel_);
    layout->addLayout(buttons);

    // The filter is owned by the dialog and runs the same search as the button.
    zipEdit_->installEventFilter(new TZipKeyFilter(this, [this] { SEarchCMDClick(); }));
    connect(searchButton_, &QPushButton::clicked, this, [this] { SEarchCMDClick(); });
    connect(clipboardButton_, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(insertButton_, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { CloseCMDClick(); });
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { Help1Click(); });
}

void TZipLookupForm::showEvent(QShowEvent* event) {
    shell_.ApplyCharSetToForm(*this);
    QDialog::showEvent(event);
}

void TZipLookupForm::SEarchCMDClick() {
    const TZipSearch search = SearchZipText(zips_, shell_, zipEdit_->text(), notice_);
    // A refused text leaves the previous city and state on show.
    if (!search.Valid) return;
    // A failed lookup empties both labels, so an earlier result can't be copied or inserted after
    // it.
    cityLabel_->setText(search.Place ? QString::fromStdString(search.Place->City) : QString());
    stateLabel_->setText(search.Place ? QString::fromStdString(search.Place->State) : QString());
    for (QWidget* w :
         {static_cast<QWidget*>(cityCaption_), static_cast<QWidget*>(stateCaption_),
          static_cast<QWidget*>(cityLabel_), static_cast<QWidget*>(stateLabel_),
          static_cast<QWidget*>(clipboardButton_), static_cast<QWidget*>(insertButton_)})
        w->show();
}

// City "New York", state "NY" and ZIP text "10001" give "New York, NY  10001".
QString TZipLookupForm::ResultText() const {
    return cityLabel_->text() + QStringLiteral(", ") + stateLabel_->text() + QStringLiteral("  ") +
           zipEdit_->text();
}

void TZipLookupForm::Button1Click() {
    // After a failed search the button is visible but the city is empty; the clipboard then keeps
    // its old content.
    if (cityLabel_->text().isEmpty()) {
        ShowZipFormMessage(shell_, QStringLiteral("no data to copy to Clipboard"));
        return;
    }
    QGuiApplication::clipboard()->setText(ResultText());
}

void TZipLookupForm::Button2Click() {
    if (cityLabel_->text().isEmpty()) {
        ShowZipFormMessage(shell_, QStringLiteral("no data to copy to insert"));
        return;
    }
    editor_.InputString(ResultText());
}

void TZipLookupForm::Help1Click() {
    shell_.ShowHelpTopic(kHelpContext);
}

}  // namespace lks::addresses
