#pragma once

// Merged letters printed on the program's printer, all of a run in one print job.

#include "letters/merge_print.h"

namespace lks::platform {
class Canvas;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::letters {

class DeviceLetterPrinter final : public MergedLetterPrinter {
  public:
    explicit DeviceLetterPrinter(platform::PrinterDevice& printer) : printer_(printer) {}

    // Starts the job on the letter's paper and orientation.
    void BeginLetters(std::string_view title, richtext::TRtCustomRtfEdit& letter) override;
    // Every page of the letter, each on a sheet of its own.
    void PrintLetter(richtext::TRtCustomRtfEdit& letter) override;
    // Ends the job, or gives it up when the run failed.
    void EndLetters(bool completed) override;

    int Pages() const { return pages_; }

  private:
    platform::PrinterDevice& printer_;
    platform::Canvas* canvas_ = nullptr;
    int pages_ = 0;
};

}  // namespace lks::letters
