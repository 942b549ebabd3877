#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// A conversion failed (a drive letter that is not A to Z).
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Clears the list when asked, then adds the name (without folder) of every file of the folder
// that matches the mask ("*" and "?", without regard to case), hidden files included, in name
// order. Window messages other than user input are handled between finds.
void ListFilesByMask(QStringList& list, const QString& folder, const QString& mask,
                     bool clearFirst);

// There are no drive letters here: a letter a-z or A-Z is accepted and answers false (no such
// drive is ready); anything else raises EConvertError "Not a valid drive ID". Folders are asked
// with IsPathReady.
bool IsDriveReady(QChar drive);

// Whether the file system holding path is mounted and answers.
bool IsPathReady(const QString& path);

// When the file exists and is read-only (its owner may not write it), asks whether to clear
// that and does so on Yes; a failure to change it is ignored.
void OfferClearReadOnly(platform::Dialogs& dialogs, const QString& fileName);

// Moves an address table's files (the table file and its index and BLOB companions, in any
// case of their extensions, those that exist) to the trash without asking. False when one of
// them could not be moved.
bool DeleteTableFiles(const QString& tableFileName);

}  // namespace lks::shell
