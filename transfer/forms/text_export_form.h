#pragma once

// "Export Address Data": chosen fields of every address record, or of every address-book
// entry, to a comma- or tab-delimited text file.

#include <QDialog>
#include <span>
#include <string>
#include <vector>

class QListWidget;
class QRadioButton;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::addresses {
class TBookList;
class TDBIDM;
class TFldObj;
}  // namespace lks::addresses

namespace lks::transfer {

class TSelFieldsForm final : public QDialog {
    Q_OBJECT
  public:
    struct Context {
        platform::Dialogs& dialogs;
        // The address table's module, or null when the book is exported.
        addresses::TDBIDM* module;
        const addresses::TBookList* book = nullptr;
        const addresses::TFldObj* names;
        std::string configDir;
        std::string dataDir;
        // The folder of the last export; the export sets it.
        std::string& exportDir;
        // Opens the written file for viewing; false when nothing could open it.
        std::function<bool(const std::string&)> view;
    };
    // Whether the entries of the book are exported (its field names, no saved field list).
    bool ExportsBook() const { return context_.module == nullptr; }

    explicit TSelFieldsForm(Context context, QWidget* parent = nullptr);

    // Moves the named fields (internal names; the book's field names) to the export list, or
    // all of them.
    void MoveToExport(const std::vector<std::string>& fields);
    void MoveAllToExport();
    void MoveAllBack();
    void SetTabDelimited(bool tab);
    // The internal names of the export list, in order.
    std::vector<std::string> ExportFields() const;
    // "&Export": true when a file was written.
    bool Export();

  private:
    std::string FieldOf(const QString& shown) const;
    QString Shown(std::string_view field) const;
    std::span<const std::string_view> Offered() const;
    void OfferNoteRemoval();

    Context context_;
    QListWidget* source_ = nullptr;
    QListWidget* dest_ = nullptr;
    QRadioButton* comma_ = nullptr;
    QRadioButton* tab_ = nullptr;
};

}  // namespace lks::transfer
