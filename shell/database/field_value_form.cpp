// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/field_names.h"
#include "addresses/forms/edit_tags_form.h"

#include "shell/database/field_value_form.h"

namespace lks::shell {

void RunFieldValueForm(addresses::TDBIDM& module, addresses::TFilterFormShell& shell,
                       bool taggedOnly, QWidget* parent) {
    const addresses::TFldObj* fieldNames = module.FieldNames();
    if (fieldNames == nullptr) return;
    addresses::TEditTagsForm form(module.tblAddress(), *fieldNames, shell, taggedOnly, parent);
    form.exec();
}

}  // namespace lks::shell
