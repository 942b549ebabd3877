/*
 * Appends ready-made pieces of a wizard window to layouts and pages that the caller passes in, and
 * hands back pointers to the controls the caller fills or connects later. The one signal connected
 * here is that of the Close button; the browse and run buttons do nothing until the caller
 * connects them.
 */
#include "transfer/forms/wizard_frame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lks::transfer {

QPushButton* AddButton(QHBoxLayout& row, const QString& caption) {
    // Made without a parent: Qt gives the button one, and with it an owner that deletes it, once
    // the row belongs to a layout installed on a widget.
    auto* button = new QPushButton(caption);
    row.addWidget(button);
    return button;
}

FileRow AddFileRow(QVBoxLayout& layout) {
    layout.addWidget(new QLabel("File:"));
    auto* row = new QHBoxLayout;
    FileRow made;
    made.file = new QLineEdit;
    row->addWidget(made.file);
    made.browse = AddButton(*row, "&Browse...");
    layout.addLayout(row);
    return made;
}

QPlainTextEdit* AddStatisticsPage(QStackedWidget& pages) {
    auto* done = new QWidget;
    auto* doneLayout = new QVBoxLayout(done);
    doneLayout->addWidget(new QLabel("Statistics:"));
    auto* statistics = new QPlainTextEdit;
    statistics->setReadOnly(true);
    doneLayout->addWidget(statistics);
    pages.addWidget(done);
    return statistics;
}

WizardFooter AddWizardFooter(QDialog& dialog, QVBoxLayout& layout, const QString& runCaption) {
    WizardFooter made;
    made.status = new QLabel;
    layout.addWidget(made.status);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    made.run = AddButton(*buttons, runCaption);
    QObject::connect(AddButton(*buttons, "&Close"), &QPushButton::clicked, &dialog,
                     &QDialog::accept);
    layout.addLayout(buttons);
    return made;
}

}  // namespace lks::transfer
