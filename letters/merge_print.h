#pragma once

// Merge printing: one copy of the letter per address record, each merged with that record's
// fields and handed to the printer side as a finished document.

#include <functional>
#include <string>
#include <string_view>

namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

class MergeRecords;

// Where merged letters go; the print side implements it. One job holds the whole run.
class MergedLetterPrinter {
  public:
    virtual ~MergedLetterPrinter() = default;
    // Before the first letter; the letter (its fields not yet filled) gives the run's paper.
    virtual void BeginLetters(std::string_view title, richtext::TRtCustomRtfEdit& letter) = 0;
    // One merged letter, all its pages; the fields' markers are hidden while it prints.
    virtual void PrintLetter(richtext::TRtCustomRtfEdit& letter) = 0;
    // After the last letter; completed is false when the run failed part-way.
    virtual void EndLetters(bool completed) = 0;
};

struct MergePrintRun {
    bool taggedOnly = false;
    // Reformat each letter ("&Reformat Each Letter"), else the fast merge.
    bool reformat = true;
    std::string title;
};

class MergePrint {
  public:
    // Called before each record: lets pending window messages be handled.
    std::function<void()> ProcessMessages;

    bool Running() const { return running_; }

    // Prints the editor's letter once per record (or per tagged record) in the records' order
    // and answers how many letters were printed; -1 when a run is already under way. The
    // letter, its merge fields and its modified state are put back afterwards, also when
    // printing or the table fails, and the failure goes on to the caller. The letter takes no
    // input while the run lasts. The records stand at their end after a complete run.
    int Print(richtext::TRtCustomRtfEdit& editor, MergeRecords& records,
              MergedLetterPrinter& printer, const MergePrintRun& run);

  private:
    bool running_ = false;
};

}  // namespace lks::letters
