/*
 * Shows three fax setup dialogs: choosing a serial port, entering the modem and header data, and
 * entering the local area code. The port chooser is opened from the data form through askComPort,
 * and its result only fills the port field. Each form keeps its result in itself, to be read by
 * the caller after the dialog ends with accept; the data form copies its fields into data_ at that
 * moment and not before. The port check informs the user but does not block a choice.
 */
#include "fax/qt/fax_settings_forms.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSerialPort>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "fax/dialing_rules.h"
#include "platform/dialogs.h"

namespace lks::fax {

namespace {

void ShowPlain(platform::Dialogs& dialogs, const std::string& text) {
    dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

// Whether the device opens for reading and writing, closed again at once.
bool PortAvailable(const std::string& device) {
    QSerialPort port;
    port.setPortName(QString::fromStdString(device));
    // QSerialPort opens with exclusive access, so a port another program holds this way fails
    // here.
    if (!port.open(QIODevice::ReadWrite)) return false;
    port.close();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- Get Com Port

TGetComPortForm::TGetComPortForm(platform::Dialogs& dialogs,
                                 std::vector<platform::SerialDevice> devices, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), devices_(std::move(devices)) {
    setObjectName("GetComPortForm");
    setWindowTitle("Get Com Port");
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(
        devices_.empty() ? "No serial port was found on this computer.\nConnect the fax modem "
                           "(a USB modem appears as ttyACM or ttyUSB) and open this again."
                         : "Serial ports of this computer:",
        this);
    caption->setObjectName("lblPorts");
    caption->setWordWrap(true);
    layout->addWidget(caption);
    list_ = new QListWidget(this);
    list_->setObjectName("ListBox1");
    for (const platform::SerialDevice& device : devices_) {
        QString text = QString::fromStdString(device.path);
        // A link shows what it points to: path /dev/modem with target /dev/ttyUSB0 reads
        // "/dev/modem  (/dev/ttyUSB0)".
        if (!device.target.empty() && device.target != device.path)
            text += QString::fromStdString("  (" + device.target + ")");
        if (!device.usable) text += QString::fromStdString("  - cannot be used: " + device.reason);
        auto* item = new QListWidgetItem(text, list_);
        // The bare path is kept beside the text, since the text may also carry the target and a
        // reason; Button1Click reads the path from here.
        item->setData(Qt::UserRole, QString::fromStdString(device.path));
        item->setToolTip(text);
        // The entry is only drawn grey and can still be selected; the reason then appears in the
        // message on accepting.
        if (!device.usable)
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
    layout->addWidget(list_);
    // A device the list does not show (a modem on a path of its own) is typed in.
    auto* otherRow = new QHBoxLayout;
    auto* otherCaption = new QLabel("&Other device:", this);
    other_ = new QLineEdit(this);
    other_->setObjectName("edOtherPort");
    other_->setPlaceholderText("/dev/ttyUSB0");
    other_->setValidator(new QRegularExpressionValidator(QRegularExpression("[^\\s]*"), other_));
    otherCaption->setBuddy(other_);
    otherRow->addWidget(otherCaption);
    otherRow->addWidget(other_, 1);
    layout->addLayout(otherRow);
    // This and the next connection keep the list and the field exclusive: typing drops the list's
    // selection, and selecting an entry empties the field. They don't set each other off, because
    // textEdited fires for the user's typing but not for clear(), and the change to no current
    // item is ignored by the null test.
    connect(other_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty()) list_->setCurrentItem(nullptr);
    });
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr) other_->clear();
    });
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton("&Accept", this);
    accept->setObjectName("Button1");
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("Button2");
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(accept, &QPushButton::clicked, this, &TGetComPortForm::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &TGetComPortForm::Button1Click);
    resize(std::max(width(), 520), height());
}

std::vector<platform::SerialDevice> TGetComPortForm::ListComPorts(
    const platform::SerialDevicePlaces& places) {
    return platform::ListSerialDevices(places);
}

// Takes the list's current entry if there is one, otherwise the typed path. With neither, or with
// a typed path that is not absolute, it shows a message and the dialog stays open: "ttyUSB0" is
// refused, "/dev/ttyUSB0" goes on to the check.
void TGetComPortForm::Button1Click() {
    QListWidgetItem* item = list_->currentItem();
    const QString typed = other_->text().trimmed();
    if (item == nullptr && typed.isEmpty()) {
        ShowPlain(dialogs_, "no com port selected");
        return;
    }
    if (item == nullptr && !typed.startsWith('/')) {
        ShowPlain(dialogs_, "Type the device's full path, such as /dev/ttyUSB0.");
        return;
    }
    const std::string device =
        (item != nullptr ? item->data(Qt::UserRole).toString() : typed).toStdString();
    const platform::SerialDevice checked = platform::CheckSerialDevice(device);
    std::string text = device + " selected.\r\n";
    // The port is opened only when the device check passed. If that check failed, its reason is
    // added; if only the opening failed, the text just suggests that the port is in use.
    if (checked.usable && PortAvailable(device))
        text += "port is listed as available.";
    else
        text += std::string("port is listed as not available.") + " perhaps the port is in use." +
                (checked.usable ? std::string() : "\r\n" + checked.reason);
    ShowPlain(dialogs_, text);
    // Stored whatever the check found, so a modem that is busy or unplugged at the moment can
    // still be set up.
    chosen_ = device;
    accept();
}

// ---------------------------------------------------------------- Enter Fax Data

TFaxDataForm::TFaxDataForm(platform::Dialogs& dialogs, FaxUserData data, QWidget* parent,
                           platform::SerialDevicePlaces places)
    : QDialog(parent), dialogs_(dialogs), data_(std::move(data)) {
    setObjectName("FaxDataForm");
    setWindowTitle("Enter Fax Data");
    auto* layout = new QVBoxLayout(this);
    auto* port = new QFormLayout;
    edCom_ = new QLineEdit(QString::fromStdString(data_.device), this);
    edCom_->setObjectName("edCom");
    // A device path: no blanks or control characters.
    edCom_->setValidator(new QRegularExpressionValidator(QRegularExpression("[^\\s]*"), edCom_));
    auto* look = new QPushButton("Look for Com Port", this);
    look->setObjectName("SetCommCMD");
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(edCom_);
    portRow->addWidget(look);
    port->addRow("Fax Modem Port:", portRow);
    spDialAttempts_ = new QSpinBox(this);
    spDialAttempts_->setObjectName("spDialAttempts");
    // The range must be set before the value, here and for the wait below: a new QSpinBox ends at
    // 99, so a stored wait of 180 would be cut to 99. A stored value outside the range is moved to
    // its nearest end, so 9 attempts show as 6, and accepting writes back 6.
    spDialAttempts_->setRange(1, 6);
    spDialAttempts_->setValue(data_.dialAttempts);
    spRetryWait_ = new QSpinBox(this);
    spRetryWait_->setObjectName("spRetryWait");
    spRetryWait_->setRange(10, 240);
    spRetryWait_->setValue(data_.dialWait);
    port->addRow("Dial Attempts:", spDialAttempts_);
    port->addRow("Seconds between Tries:", spRetryWait_);
    layout->addLayout(port);
    auto* header = new QGroupBox("  Header Information  ", this);
    auto* headerForm = new QFormLayout(header);
    edSenderName_ = new QLineEdit(QString::fromStdString(data_.senderName), header);
    edSenderName_->setObjectName("edSenderName");
    edSenderPhone_ = new QLineEdit(QString::fromStdString(data_.senderPhone), header);
    edSenderPhone_->setObjectName("edSenderPhone");
    edSenderTitle_ = new QLineEdit(QString::fromStdString(data_.senderTitle), header);
    edSenderTitle_->setObjectName("edSenderTitle");
    headerForm->addRow("Sender's Name:", edSenderName_);
    headerForm->addRow("Sending Phone Number:", edSenderPhone_);
    headerForm->addRow("Header Title:", edSenderTitle_);
    layout->addWidget(header);
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(" &Accept ", this);
    accept->setObjectName("AcceptCMD");
    auto* cancel = new QPushButton(" &Cancel ", this);
    cancel->setObjectName("CancelCMD");
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(accept, &QPushButton::clicked, this, &TFaxDataForm::AcceptCMDClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(look, &QPushButton::clicked, this, &TFaxDataForm::SetCommCMDClick);
    // The lambda owns its copy of places and lists the ports at each call, so a modem plugged in
    // while this form is open shows up the next time. Cancelling the chooser gives nullopt.
    askComPort = [this, places = std::move(places)]() -> std::optional<std::string> {
        TGetComPortForm chooser(dialogs_, TGetComPortForm::ListComPorts(places), this);
        if (chooser.exec() != QDialog::Accepted) return std::nullopt;
        return chooser.ChosenPort();
    };
    edSenderName_->setFocus();
}

void TFaxDataForm::SetCommCMDClick() {
    if (!askComPort) return;
    // Without a choice the field keeps its text. A chosen port is only put in the field and
    // reaches data_ on Accept.
    if (const auto chosen = askComPort()) edCom_->setText(QString::fromStdString(*chosen));
}

// The only place that changes data_, so after Cancel it still holds the values the form was opened
// with. Only the device is trimmed; the header texts keep their blanks as typed.
void TFaxDataForm::AcceptCMDClick() {
    data_.device = edCom_->text().trimmed().toStdString();
    data_.dialAttempts = spDialAttempts_->value();
    data_.dialWait = spRetryWait_->value();
    data_.senderName = edSenderName_->text().toStdString();
    data_.senderPhone = edSenderPhone_->text().toStdString();
    data_.senderTitle = edSenderTitle_->text().toStdString();
    accept();
}

// ---------------------------------------------------------------- Strip Local Area Code

TStripAreaCodeForm::TStripAreaCodeForm(const std::string& localAreaCode,
                                       const std::string& senderPhone, QWidget* parent)
    : QDialog(parent) {
    setObjectName("StripAreaCodeForm");
    setWindowTitle("Strip Local Area Code");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Local Area Code:", this));
    edAreaCode_ = new QLineEdit(
        QString::fromStdString(InitialLocalAreaCode(localAreaCode, senderPhone)), this);
    edAreaCode_->setObjectName("edAreaCode");
    // Setting the limit also cuts text that is already there, so a longer initial code is
    // shortened to its first three characters.
    edAreaCode_->setMaxLength(3);
    // Fewer than three digits, or none, are accepted too, so the caller has to be ready for an
    // empty or short code.
    edAreaCode_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), edAreaCode_));
    layout->addWidget(edAreaCode_);
    auto* accept = new QPushButton("&Accept", this);
    accept->setObjectName("AcceptCMD");
    layout->addWidget(accept);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
}

// Returns the field's text however the dialog ended; the caller must look at the dialog's result
// to tell accepting from closing the window.
std::string TStripAreaCodeForm::AreaCode() const {
    return edAreaCode_->text().toStdString();
}

}  // namespace lks::fax
