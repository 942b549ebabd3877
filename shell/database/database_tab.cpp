// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"

#include "shell/database/database_tab.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTextOption>
#include <stdexcept>

#include "dataset/qt/dataset_table_model.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/main_form.h"

namespace lks::shell {

namespace {

// Looks a widget up by class and object name anywhere below the form. A missing or differently
// typed widget throws with its name, so the tab cannot be built half complete and its accessors
// can dereference their pointers without a check.
template <typename Widget>
Widget* Component(const TMainForm& form, const char* name) {
    auto* widget = form.findChild<Widget*>(name);
    if (widget == nullptr) throw std::logic_error(std::string("no component ") + name);
    return widget;
}

}  // namespace

// The widgets are looked up once and kept as plain pointers, so they must exist before this runs
// and the form must outlive the tab.
DatabaseTab::DatabaseTab(TMainForm& form)
    : form_(form),
      grid_(Component<QTableView>(form, "dbgMain")),
      searchBox_(Component<QLineEdit>(form, "edSearchStr")),
      alphaTabs_(Component<QTabBar>(form, "tabsetAlpha")),
      recordCount_(Component<QLabel>(form, "lblRecCount")),
      categoryBox_(Component<QComboBox>(form, "dbcmboCategory")),
      addressMemo_(Component<QTextEdit>(form, "AddressMemo")) {}

Globals& DatabaseTab::G() const {
    return form_.Environment().globals;
}

const SettingsFile& DatabaseTab::Settings() const {
    return form_.Environment().settings;
}

platform::Dialogs& DatabaseTab::Dialogs() const {
    return form_.Environment().dialogs;
}

addresses::TDBIDM* DatabaseTab::Module() const {
    // The cast gives null both for an empty slot and for a module of another class. It is repeated
    // on each call, so a module that is put in place later is picked up.
    auto* table =
        dynamic_cast<AddressTableDataModule*>(form_.Environment().modules.addressTable.get());
    return table != nullptr ? &table->Module() : nullptr;
}

addresses::tAddDbi* DatabaseTab::Dbi() const {
    addresses::TDBIDM* module = Module();
    return module != nullptr ? &module->AddDbi() : nullptr;
}

addresses::TFldObj* DatabaseTab::FieldNames() const {
    return form_.FldObj() != nullptr ? form_.FldObj()->Names() : nullptr;
}

dataset::DataSetTableModel* DatabaseTab::GridModel() const {
    // qobject_cast passes null through, so a grid without a model and one with a foreign model
    // both give null.
    return qobject_cast<dataset::DataSetTableModel*>(grid_->model());
}

void DatabaseTab::RebuildCurrentAddress() const {
    // Without an address table the previous CurrentAddress is kept.
    if (addresses::tAddDbi* dbi = Dbi()) G().CurrentAddress = dbi->GetAddressLines();
}

void DatabaseTab::ShowCurrentAddressInMemo() const {
    QTextOption option = addressMemo_->document()->defaultTextOption();
    const Qt::Alignment alignment = option.alignment();
    // Only the horizontal part is compared, so a box that is also centred vertically still counts
    // as centred.
    const bool centred = (alignment & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter;
    if (centred) {
        option.setAlignment(Qt::AlignLeft);
        addressMemo_->document()->setDefaultTextOption(option);
    }
    QStringList lines;
    for (const std::string& line : G().CurrentAddress) lines << QString::fromStdString(line);
    // The whole text is replaced, so an empty CurrentAddress empties the box.
    addressMemo_->setPlainText(lines.join('\n'));
    if (centred) {
        // The full saved alignment goes back, including any vertical part that the left alignment
        // above dropped.
        option.setAlignment(alignment);
        addressMemo_->document()->setDefaultTextOption(option);
    }
}

}  // namespace lks::shell
