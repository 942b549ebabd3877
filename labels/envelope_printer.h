#pragma once

#include <span>
#include <string>
#include <string_view>

#include "labels/envelope_type.h"
#include "platform/canvas.h"

namespace lks::platform {
class Dialogs;
class KeyState;
class PrinterDevice;
}  // namespace lks::platform

namespace lks::labels {

class TSSBarcode;

// What the envelope engine reads of the program's settings.
struct EnvelopePrintSettings {
    int feedMethod = 0;               // EnvelopeFeedMethod, 0 to 11
    int envelopeNumber = 1;           // CurrentEnvelopeNumber, 1 to 4
    int shiftEnvelope = 0;            // 0 none, 1 against the paper's right edge, 2 its left
    bool rotate180 = false;           // PREFERENCES "Rotate 180 Degrees"
    bool shiftReturnForLogo = false;  // PREFERENCES "Shift Return Address for Logo"
    bool useDeliveryPoint = false;    // OPTIONS "Use Delivery Point In Barcode"
    bool centreAddress = false;       // PREFERENCES "Envelope Address Justification" 2
};

// The shell's question when a line runs past the envelope's edge: true to print anyway.
class TextOverflowConfirmation {
  public:
    virtual ~TextOverflowConfirmation() = default;
    virtual bool ConfirmTextOverflow(std::string_view itemKind, std::string_view blockName,
                                     std::string_view longLine) = 0;
};

// Prints envelopes, each as one print job: logo, return address, address, note and POSTNET
// bar code, or, for an address whose first line is "STATS", a page of measurements.
class EnvelopePrinter {
  public:
    EnvelopePrinter(platform::PrinterDevice& printer, platform::Dialogs& dialogs,
                    const platform::KeyState& keys, TextOverflowConfirmation& overflow)
        : printer_(printer), dialogs_(dialogs), keys_(keys), overflow_(overflow) {}

    // Prints one envelope of the type `current` (as SelectEnvelopeForPrinting set it) with the
    // bar-code control and the logo picture of the Envelopes tab. Returns false when nothing
    // was printed (the printer busy, the overflow question answered no). Throws when the
    // printer fails, after ending the job.
    bool PrintEnvelope(const EnvelopeTypeRecord& current, const EnvelopePrintSettings& settings,
                       TSSBarcode& barcode, const platform::Image& logo,
                       std::span<const std::string> returnLines,
                       std::span<const std::string> addressLines, std::string_view note);

  private:
    platform::PrinterDevice& printer_;
    platform::Dialogs& dialogs_;
    const platform::KeyState& keys_;
    TextOverflowConfirmation& overflow_;
};

// A number as the measurement page shows it: thousands separated by commas, two decimals.
std::string FormatInches(double value);

}  // namespace lks::labels
