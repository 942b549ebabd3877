#pragma once

// The field-value form of the address table ("Edit a Field in All records") as the main
// window runs it: modal, over the open table.

#include "addresses/forms/filter_form_shell.h"

class QWidget;

namespace lks::addresses {
class TDBIDM;
}

namespace lks::shell {

// Shows the field-value form modally over the open address table, for every record or the
// tagged ones only.
void RunFieldValueForm(addresses::TDBIDM& module, addresses::TFilterFormShell& shell,
                       bool taggedOnly, QWidget* parent);

}  // namespace lks::shell
