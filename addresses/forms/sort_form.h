#pragma once

#include "addresses/address_search.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace lks::addresses {

class TFldObj;

// " Select a Field to Sort By": picks the field whose index orders the address list.
// Results: 1 accept, 2 cancel; the caller reads SelectedFieldName().
class TSortForm : public QDialog {
  public:
    // `currentIndex`: the address table's current index name, whose field is preselected.
    TSortForm(const TFldObj& fieldNames, const std::string& currentIndex,
              QWidget* parent = nullptr);

    void lbFieldsClick();
    void lbFieldsDblClick();
    void AcceptCMDClick() { done(1); }
    void CancelCMDClick() { done(2); }
    // The internal name of the selected entry; empty when none.
    std::string SelectedFieldName() const;

  private:
    std::vector<FieldChoice> choices_;
    QListWidget* fields_;
    QPushButton* accept_;
};

}  // namespace lks::addresses
