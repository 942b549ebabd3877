#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace lks::platform {

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Plain:
            return QMessageBox::NoIcon;
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ButtonOf(DialogResult result) {
    switch (result) {
        case DialogResult::Ok:
            return QMessageBox::Ok;
        case DialogResult::Cancel:
            return QMessageBox::Cancel;
        case DialogResult::Yes:
            return QMessageBox::Yes;
        case DialogResult::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

DialogResult QtDialogs::ShowMessage(const MessageRequest& request) {
    CheckRequest(request);
    QWidget* parent = parent_ ? parent_.data() : QApplication::activeWindow();
    const QString title = request.title.empty() ? QApplication::applicationName()
                                                : QString::fromStdString(request.title);
    QMessageBox box(IconOf(request.kind), title,
                    QString::fromStdString(DisplayLineBreaks(request.text)), QMessageBox::NoButton,
                    parent);
    box.setTextFormat(Qt::PlainText);
    for (DialogResult result : ResultsOf(request.buttons)) box.addButton(ButtonOf(result));
    box.setDefaultButton(
        ButtonOf(request.default_button.value_or(ResultsOf(request.buttons).front())));
    box.setEscapeButton(ButtonOf(CloseResult(request.buttons)));
    box.exec();
    for (DialogResult result : ResultsOf(request.buttons)) {
        if (box.clickedButton() == box.button(ButtonOf(result))) return result;
    }
    return CloseResult(request.buttons);
}

}  // namespace lks::platform
