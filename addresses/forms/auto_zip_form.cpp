/*
 * Looks up a ZIP, shows the city and state found for it and lets the user take or refuse them. The
 * two labels are the store of the proposal: a search fills them, Yes checks them and the getters
 * read them once the dialog has ended. Yes and No stay disabled until a search has found a place.
 * The buttons end the dialog through done(), which saves the check box before the base class
 * closes the form.
 */
#include "addresses/forms/auto_zip_form.h"

#include "addresses/forms/zip_form_search.h"
#include "addresses/forms/zip_key_filter.h"
#include "addresses/zip_module.h"
#include "platform/qt/form_gradient.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace lks::addresses {

// The initialisers depend on the order of the members in the class: resultPanel_ must exist before
// the labels that take it as parent, and warningPanel_ before notice_, which works on it.
TAutoZipForm::TAutoZipForm(TZipModule& zips, TZipShell& shell, const QString& zip, QWidget* parent)
    : QDialog(parent),
      zips_(zips),
      shell_(shell),
      zipEdit_(new QLineEdit(zip, this)),
      searchButton_(new QPushButton(QStringLiteral(" &Search  "), this)),
      resultPanel_(new QFrame(this)),
      cityLabel_(new QLabel(resultPanel_)),
      stateLabel_(new QLabel(resultPanel_)),
      yesButton_(new QPushButton(QStringLiteral(" &Yes "), this)),
      noButton_(new QPushButton(QStringLiteral(" &No "), this)),
      cancelButton_(new QPushButton(QStringLiteral("&Cancel"), this)),
      autoZipBox_(
          new QCheckBox(QStringLiteral("  Use Automatic Zip Code Lookup on data entry"), this)),
      warningPanel_(new QLabel(this)),
      notice_(warningPanel_) {
    setObjectName(QStringLiteral("AutoZipForm"));
    setWindowTitle(QStringLiteral("Zip Code Auto Fill"));
    zipEdit_->setObjectName(QStringLiteral("edZip"));
    searchButton_->setObjectName(QStringLiteral("SearchCMD"));
    resultPanel_->setObjectName(QStringLiteral("pnlresult"));
    cityLabel_->setObjectName(QStringLiteral("lblCity"));
    stateLabel_->setObjectName(QStringLiteral("lblState"));
    yesButton_->setObjectName(QStringLiteral("YesCMD"));
    noButton_->setObjectName(QStringLiteral("NoCMD"));
    cancelButton_->setObjectName(QStringLiteral("CancelCMD"));
    autoZipBox_->setObjectName(QStringLiteral("cbAutoZip"));
    warningPanel_->setObjectName(QStringLiteral("pnlWarning"));
    warningPanel_->setAlignment(Qt::AlignCenter);
    warningPanel_->setFrameShape(QFrame::Panel);
    // A child widget is transparent unless it fills its background, so without this the form's
    // gradient would show behind the text. The result panel does the same.
    warningPanel_->setAutoFillBackground(true);
    warningPanel_->hide();
    // In a QDialog, Enter presses an auto-default button. Turning that off keeps Enter in the ZIP
    // edit from clicking one of these.
    for (QPushButton* b : {searchButton_, yesButton_, noButton_, cancelButton_})
        b->setAutoDefault(false);

    auto* question = new QLabel(
        QStringLiteral(" Do you want the city and State fields to be filled with:"), resultPanel_);
    auto* resultLayout = new QVBoxLayout(resultPanel_);
    resultLayout->addWidget(question);
    resultLayout->addWidget(cityLabel_);
    resultLayout->addWidget(stateLabel_);
    resultPanel_->setAutoFillBackground(true);
    resultPanel_->hide();
    yesButton_->setEnabled(false);
    noButton_->setEnabled(false);

    auto* zipCaption = new QLabel(QStringLiteral("Zip Code: "), this);
    zipCaption->setBuddy(zipEdit_);
    auto* search = new QHBoxLayout;
    search->addWidget(zipCaption);
    search->addWidget(zipEdit_);
    search->addWidget(searchButton_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(yesButton_);
    buttons->addWidget(noButton_);
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(resultPanel_);
    layout->addWidget(warningPanel_);
    layout->addLayout(buttons);
    layout->addWidget(autoZipBox_);

    // FormCreate.
    autoZipBox_->setChecked(shell_.AutomaticZipLookup());

    // The key filter gets the same search as the button runs, and the form owns it as its parent.
    zipEdit_->installEventFilter(new TZipKeyFilter(this, [this] { SearchCMDClick(); }));
    connect(searchButton_, &QPushButton::clicked, this, [this] { SearchCMDClick(); });
    connect(yesButton_, &QPushButton::clicked, this, [this] { YesCMDClick(); });
    connect(noButton_, &QPushButton::clicked, this, [this] { NoCMDClick(); });
    // Cancel and No end alike, with kZipFormCancel, so the caller cannot tell them apart.
    connect(cancelButton_, &QPushButton::clicked, this, [this] { NoCMDClick(); });
    // HelpContents stands for the platform's own help key, F1 on Windows for example.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { Help1Click(); });
    platform::UseLightTextOnBlueGradient(*this);
}

// Without a place found, the method leaves the labels and buttons as they are; SearchZipText has
// the notice panel at hand for what it wants to tell the user.
void TAutoZipForm::SearchCMDClick() {
    const TZipSearch search = SearchZipText(zips_, shell_, zipEdit_->text(), notice_);
    if (!search.Place) return;
    cityLabel_->setText(QString::fromStdString(search.Place->City));
    stateLabel_->setText(QString::fromStdString(search.Place->State));
    resultPanel_->show();
    yesButton_->setEnabled(true);
    noButton_->setEnabled(true);
    // The button has to be enabled first, since Qt gives no focus to a disabled widget. With the
    // focus here, the space bar takes the proposal.
    yesButton_->setFocus();
}

// A place can be found and still lack a city or a state. Either gap shows a message and leaves the
// dialog open, so kZipFormYes from here means that both texts are filled.
void TAutoZipForm::YesCMDClick() {
    if (cityLabel_->text().isEmpty()) {
        ShowZipFormMessage(shell_, QStringLiteral("No city name"));
        return;
    }
    if (stateLabel_->text().isEmpty()) {
        ShowZipFormMessage(shell_, QStringLiteral("No State name"));
        return;
    }
    done(kZipFormYes);
}

void TAutoZipForm::Help1Click() {
    shell_.ShowHelpTopic(kHelpContext);
}

QString TAutoZipForm::Zip() const {
    return zipEdit_->text();
}
// Empty until a search has succeeded, as is State(), because the labels start without text.
QString TAutoZipForm::City() const {
    return cityLabel_->text();
}
QString TAutoZipForm::State() const {
    return stateLabel_->text();
}

// Stores the check box whatever the result, so a refusal keeps the setting too. Escape also
// arrives here, by way of QDialog's reject().
void TAutoZipForm::done(int result) {
    shell_.StoreAutomaticZipLookup(autoZipBox_->isChecked());
    QDialog::done(result);
}

void TAutoZipForm::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    shell_.PaintFormGradient(painter, size());
}

}  // namespace lks::addresses
