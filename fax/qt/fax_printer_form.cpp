/*
 * Lets the user pick another installed printer to send faxes to. The constructor builds the window
 * and lists the printers from the services struct, leaving out the program's own. A click on an
 * entry runs ListBox1Click, which asks for confirmation and only then stores the name and ends the
 * dialog with accept. The services do the asking, the help and the character set, so the form
 * itself changes no setting.
 */
#include "fax/qt/fax_printer_form.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "fax/qt/fax_printer_setup.h"
#include "platform/qt/form_gradient.h"

namespace lks::fax {

namespace {

// White text, because paintEvent fills the form with a blue gradient.
QLabel* WhiteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("color: white;");
    return label;
}

}  // namespace

TFaxPrinterForm::TFaxPrinterForm(FaxPrinterFormServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("FaxPrinterForm");
    setWindowTitle("Printer Drivers");
    auto* layout = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    QAction* help = menus->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] {
        // showHelp and applyCharSet may be left empty and are tested before use; ask is called
        // untested, so the caller must set it.
        if (services_.showHelp) services_.showHelp(kHelpContext);
    });
    layout->setMenuBar(menus);
    layout->addWidget(WhiteLabel(" Click on the driver you want to send faxes to.", this));
    layout->addWidget(
        WhiteLabel(" Select an external fax printer driver to use to send faxes. ", this));
    layout->addWidget(WhiteLabel(
        " To use the Larkspur fax driver, Select that item from the editor File Menu", this));
    list_ = new QListWidget(this);
    list_->setObjectName("ListBox1");
    // Every installed printer except the program's own fax printer, in the system's order.
    for (const std::string& name : services_.printers)
        if (!IsOwnFaxPrinter(name)) list_->addItem(QString::fromStdString(name));
    // itemClicked fires for an entry that is already current too, so after a cancelled question
    // the same printer can be clicked again.
    connect(list_, &QListWidget::itemClicked, this, &TFaxPrinterForm::ListBox1Click);
    layout->addWidget(list_);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(WhiteLabel("Current Fax Printer Driver", panel));
    auto* current = WhiteLabel(QString::fromStdString(services_.currentName), panel);
    current->setObjectName("lblCurrent");
    panelLayout->addWidget(current);
    layout->addWidget(panel);
    auto* close = new QPushButton(" &Close ", this);
    close->setObjectName("CloseCMD");
    // Closing rejects, and chosen_ is then still empty.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void TFaxPrinterForm::ListBox1Click(QListWidgetItem* item) {
    if (item == nullptr) return;
    // A refusal leaves the list open with nothing stored.
    if (!services_.ask("Send faxes to:  " + item->text() + "?", " &Yes ", "&Cancel ")) return;
    chosen_ = item->text().toStdString();
    accept();
}

bool TFaxPrinterForm::event(QEvent* event) {
    // Runs at each activation, not just the first; the event still goes on to QDialog, which needs
    // it for its own handling.
    if (event->type() == QEvent::WindowActivate && services_.applyCharSet)
        services_.applyCharSet(*this);
    return QDialog::event(event);
}

void TFaxPrinterForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

}  // namespace lks::fax
