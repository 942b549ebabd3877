/*
 * Keeps the four address formats in step with their configuration file, and shortens name and city
 * lines to the current format's longest line. Load sets the file name and takes either the file's
 * formats or those of DefaultFormat; SaveToFile merges, serializes and rewrites. Two members tie
 * them together: known_, the formats as last read or written, lets a save tell local edits from
 * changes on disk, and keepFileOnSave_ marks a file that did not load and has to be moved aside
 * before writing. FillStateTable has to run before ShortenCityLine can abbreviate states.
 */
#include "addresses/address_formats.h"

#include "addresses/config_store_file.h"
#include "addresses/short_string_slot.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"
#include "platform/text_case.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <system_error>

namespace lks::addresses {

namespace {

// Five slots of 11 bytes make a line of 55, and eight lines make 440, which is where the first
// integer starts.
constexpr std::size_t kLineSize = 55;
constexpr std::size_t kSlotSize = 11;
constexpr std::size_t kMaxLineLengthAt = 440;
constexpr std::size_t kSampleLineCountAt = 444;

// The prefixes are upper case because ShortenCityLine compares them with the upper-cased state.
// None is the beginning of another, so "MISSO" and "MISSI" stay distinct and the order of entries
// does not affect which one matches; it does decide the numbers StateName takes.
const TStateName kStates[TAddrFrmtObj::kStateCount] = {
    {"ALAB", "AL"},    {"ALAS", "AK"},    {"ARIZ", "AZ"},  {"ARKA", "AR"},    {"CALI", "CA"},
    {"COLO", "CO"},    {"CONN", "CT"},    {"DELA", "DE"},  {"DIST", "DC"},    {"FLOR", "FL"},
    {"GEOR", "GA"},    {"HAWA", "HI"},    {"IDA", "ID"},   {"ILL", "IL"},     {"INDI", "IN"},
    {"IOWA", "IA"},    {"KAN", "KS"},     {"KENT", "KY"},  {"LOUI", "LA"},    {"MAINE", "ME"},
    {"MARY", "MD"},    {"MASS", "MA"},    {"MICH", "MI"},  {"MINN", "MN"},    {"MISSO", "MO"},
    {"MISSI", "MS"},   {"MONT", "MT"},    {"NEB", "NE"},   {"NEV", "NV"},     {"NEW H", "NH"},
    {"NEW J", "NJ"},   {"NEW M", "NM"},   {"NEW Y", "NY"}, {"NORTH C", "NC"}, {"NORTH D", "ND"},
    {"OHIO", "OH"},    {"OKLA", "OK"},    {"OREG", "OR"},  {"PENN", "PA"},    {"RHOD", "RI"},
    {"SOUTH C", "SC"}, {"SOUTH D", "SD"}, {"TENN", "TN"},  {"TEXA", "TX"},    {"UTAH", "UT"},
    {"VERM", "VT"},    {"VIRG", "VA"},    {"WASH", "WA"},  {"WEST V", "WV"},  {"WIS", "WI"},
    {"WYO", "WY"},
};

std::size_t SlotAt(std::size_t line, std::size_t slot) {
    return line * kLineSize + slot * kSlotSize;
}

// The record must hold all 448 bytes, which ReadFormats ensures before calling. Values are taken
// as found; Valid judges them afterwards.
AddressFormat ParseFormat(std::string_view record) {
    AddressFormat format;
    for (std::size_t line = 0; line < format.Lines.size(); ++line)
        for (std::size_t slot = 0; slot < format.Lines[line].size(); ++slot)
            format.Lines[line][slot] = ReadSlotText(
                {reinterpret_cast<const unsigned char*>(record.data()) + SlotAt(line, slot),
                 kSlotSize});
    format.MaxLineLength = ReadInt32LE(record, kMaxLineLengthAt);
    format.SampleLineCount = ReadInt32LE(record, kSampleLineCountAt);
    return format;
}

bool Valid(const AddressFormat& format) {
    // Only the longest line decides; SampleLineCount has no part in it.
    return format.MaxLineLength >= TAddrFrmtObj::kMinLineLength &&
           format.MaxLineLength <= TAddrFrmtObj::kMaxLineLength;
}

}  // namespace

TAddrFrmtObj::TAddrFrmtObj(platform::Dialogs& dialogs, std::string supportEmail)
    : dialogs_(dialogs), supportEmail_(std::move(supportEmail)) {}

AddressFormat TAddrFrmtObj::DefaultFormat(int format) {
    const TAddressFormatLine name = {"PREFIX", "FIRST", "INIT", "LAST", ""};
    const TAddressFormatLine city = {"CITY", "STATE", "ZIP", "", ""};
    auto one = [](const char* field) { return TAddressFormatLine{field, "", "", "", ""}; };
    AddressFormat result;
    // 40 lies within 35 to 100, so a default that is saved passes Valid when it is read back.
    result.MaxLineLength = 40;
    switch (format) {
        case 0:
            // Lines not listed become five empty slots. In each case SampleLineCount equals the
            // number of lines filled.
            result.Lines = {name, one("ADDRESS1"), city};
            result.SampleLineCount = 3;
            break;
        case 1:
            result.Lines = {name, one("ADDRESS1"), city, one("COUNTRY")};
            result.SampleLineCount = 4;
            break;
        case 2:
            result.Lines = {name, one("ADDRESS1"), one("ADDRESS2"), one("ADDRESS3"),
                            city, one("COUNTRY")};
            result.SampleLineCount = 6;
            break;
        case 3:
            result.Lines = {name, one("ORG"),    one("ADDRESS1"), one("ADDRESS2"),
                            city, one("COUNTRY")};
            result.SampleLineCount = 6;
            break;
        default:
            throw std::out_of_range("address format " + std::to_string(format));
    }
    return result;
}

std::string TAddrFrmtObj::LoadErrorMessage(std::string_view supportEmail) {
    return "Error loading address format file\r\nDefault address formats will be used.\r\n"
           "You can reset your address formats using the \"Options/Preferences\" menu item."
           "\r\n\r\nplease email: " +
           std::string(supportEmail);
}

void TAddrFrmtObj::Load(const std::string& configFolder) {
    currentFormat_ = 3;
    fileName_ = configFolder + "AddrFrmt.Cfg";
    formats_ = {};
    keepFileOnSave_ = false;
    // Dropping the earlier baseline keeps a later save from comparing against formats that came
    // from a previous Load.
    known_.reset();
    try {
        // A false result goes on to the defaults silently, an exception only after the message.
        if (ReadFile()) return;
    } catch (const std::exception&) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, LoadErrorMessage(supportEmail_)});
    }
    for (int format = 0; format < kFormatCount; ++format) ResetFormat(format);
    // What a file that did not load holds is the user's: the defaults do not take its place.
    std::error_code error;
    // On failure file_size returns the largest possible value, which is above 0, so `!error` is
    // what keeps a missing file from counting as one to preserve.
    keepFileOnSave_ =
        std::filesystem::file_size(platform::ResolveFileCase(fileName_), error) > 0 && !error;
    // Without a file the defaults stand for it.
    if (!keepFileOnSave_) known_ = formats_;
}

bool TAddrFrmtObj::ReadFile() {
    std::optional<std::array<AddressFormat, kFormatCount>> read = ReadFormats();
    if (!read) return false;
    // The copy has to come before the move. Both members start out equal, and if ReadFormats
    // raises, neither has changed.
    formats_ = *read;
    known_ = std::move(read);
    return true;
}

std::optional<std::array<AddressFormat, TAddrFrmtObj::kFormatCount>> TAddrFrmtObj::ReadFormats()
    const {
    const std::optional<std::string> bytes = ReadConfigStore(fileName_);
    if (!bytes) return std::nullopt;
    // Four records are 1,792 bytes; a file of 1,800 leaves a remainder of 8 and raises. An empty
    // file passes this test, yields no records and ends as nullopt.
    if (bytes->size() % kRecordSize != 0)
        throw ConfigStoreReadError("Read beyond end of file " + fileName_.string());
    const std::size_t records = std::min<std::size_t>(bytes->size() / kRecordSize, kFormatCount);
    bool anyValid = false;
    std::array<AddressFormat, kFormatCount> read{};
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (i < records) {
            read[i] = ParseFormat(std::string_view(*bytes).substr(i * kRecordSize, kRecordSize));
            if (Valid(read[i])) {
                anyValid = true;
                // A valid record is kept here; an invalid one and a format past the file's end
                // both go on to the default.
                continue;
            }
        }
        // A longest line of 0 would make every line too long: the format's default instead.
        read[i] = DefaultFormat(static_cast<int>(i));
    }
    // Without one valid record the result is the same as for a missing file, so defaults are not
    // passed off as the file's contents.
    if (!anyValid) return std::nullopt;
    return read;
}

std::string TAddrFrmtObj::Serialize() const {
    std::string bytes;
    bytes.reserve(kRecordSize * formats_.size());
    for (const AddressFormat& format : formats_) {
        // Starting from zeros leaves zero in any byte that the writes below do not touch.
        std::string record(kRecordSize, '\0');
        for (std::size_t line = 0; line < format.Lines.size(); ++line)
            for (std::size_t slot = 0; slot < format.Lines[line].size(); ++slot)
                WriteSlotText({reinterpret_cast<unsigned char*>(record.data()) + SlotAt(line, slot),
                               kSlotSize},
                              format.Lines[line][slot]);
        WriteInt32LE(record, kMaxLineLengthAt, format.MaxLineLength);
        WriteInt32LE(record, kSampleLineCountAt, format.SampleLineCount);
        bytes += record;
    }
    return bytes;
}

void TAddrFrmtObj::SaveToFile() {
    // The merge has to precede Serialize, or the bytes written would lack the formats taken from
    // disk.
    TakeFormatsChangedOnDisk();
    const std::string bytes = Serialize();
    if (keepFileOnSave_) {
        // If the old file cannot be moved, nothing is written and the flag stays set, so the next
        // save tries again.
        if (!SetDamagedConfigStoreAside(fileName_, dialogs_)) return;
        keepFileOnSave_ = false;
    }
    // The baseline moves on only after a successful write. Otherwise unsaved edits would look
    // unchanged at the next save and be replaced by what the disk holds.
    if (WriteConfigStore(fileName_, bytes, dialogs_)) known_ = formats_;
}

void TAddrFrmtObj::TakeFormatsChangedOnDisk() {
    // After a Load that left an unusable file in place there is no baseline, so nothing can be
    // recognised as unchanged.
    if (!known_) return;
    std::optional<std::array<AddressFormat, kFormatCount>> onDisk;
    try {
        onDisk = ReadFormats();
    } catch (const std::exception&) {
        return;  // a file that cannot be read holds nothing to keep
    }
    if (!onDisk) return;
    // If format 1 was edited here and another session saved format 2, the save keeps this object's
    // format 1 and takes format 2 from disk. If both changed the same format, the one in memory
    // wins.
    for (std::size_t i = 0; i < formats_.size(); ++i)
        if (formats_[i] == (*known_)[i]) formats_[i] = (*onDisk)[i];
}

void TAddrFrmtObj::ResetFormat(int format) {
    // This changes memory only; the file follows at the next SaveToFile.
    Format(format) = DefaultFormat(format);
}

void TAddrFrmtObj::FillStateTable() {
    std::copy(std::begin(kStates), std::end(kStates), stateNames_.begin());
}

const AddressFormat& TAddrFrmtObj::Format(int format) const {
    return formats_.at(static_cast<std::size_t>(format));
}

AddressFormat& TAddrFrmtObj::Format(int format) {
    return formats_.at(static_cast<std::size_t>(format));
}

void TAddrFrmtObj::SetCurrentFormat(int format) {
    // Checking before storing keeps currentFormat_ a valid index, which Current() relies on, and a
    // refused number leaves the selection as it was.
    if (format < 0 || format >= kFormatCount)
        throw std::out_of_range("address format " + std::to_string(format));
    currentFormat_ = format;
}

const TStateName& TAddrFrmtObj::StateName(int number) const {
    // Number 1 is index 0. Number 0 turns into a huge unsigned index, so it raises
    // std::out_of_range just as 52 does.
    return stateNames_.at(static_cast<std::size_t>(number - 1));
}

std::string CutTextToFit(std::string_view text, int excess, int minimum) {
    const auto length = static_cast<int>(CharCount(text));
    if (length <= minimum) return std::string(text);
    // With 25 characters and a minimum of 10, an excess of 8 leaves 17, while an excess of 20
    // would leave 5 and so gives 10.
    if (length - minimum > excess)
        return FirstChars(text, static_cast<std::size_t>(length - excess));
    return FirstChars(text, static_cast<std::size_t>(minimum));
}

std::string TAddrFrmtObj::ShortenNameLine(std::string_view prefix, std::string_view first,
                                          std::string_view initial, std::string_view last) const {
    const int maxLength = Current().MaxLineLength;
    auto join = [&](std::string_view p, std::string_view f) {
        return std::string(p) + std::string(f) + std::string(initial) + std::string(last);
    };
    std::string line = join(prefix, first);
    // Lengths are counted in characters, not bytes, to match the unit of MaxLineLength.
    const int excess = static_cast<int>(CharCount(line)) - maxLength;
    if (excess <= 0) return line;
    std::string shortFirst;
    const auto firstLength = static_cast<int>(CharCount(first));
    // With an excess of 4, "Christopher " has 12 characters: the first 12 - 1 - 4 = 7 and the
    // closing blank give "Christo ", exactly 4 fewer. If the excess is at least the whole first
    // name, only its first letter and a blank remain.
    if (firstLength > excess) {
        // Cut just before the last character, so the first name keeps its blank.
        const std::string kept =
            FirstChars(first, static_cast<std::size_t>(firstLength - 1 - excess));
        // substr needs a byte offset, so it is taken from the size of the text before the last
        // character rather than from the character count.
        shortFirst = kept + std::string(first.substr(FirstChars(first, firstLength - 1).size()));
    } else if (!first.empty()) {
        shortFirst = FirstChars(first, 1) + " ";
    }
    line = join(prefix, shortFirst);
    // The prefix is dropped only when shortening the first name was not enough. The initial and
    // last name are not cut, so the result can still exceed the limit.
    if (static_cast<int>(CharCount(line)) > maxLength) line = join("", shortFirst);
    return line;
}

std::string TAddrFrmtObj::ShortenCityLine(std::string_view city, std::string_view state,
                                          std::string_view zip) const {
    const int maxLength = Current().MaxLineLength;
    std::string c(city), s(state);
    const std::string upperState = platform::AsciiUpperCase(state);
    for (const TStateName& entry : stateNames_) {
        // Until FillStateTable has run the prefixes are empty, and every text starts with an empty
        // one; without this test the first blank entry would wipe out the state. A match is
        // abbreviated even when the line already fits.
        if (!entry.NamePrefix.empty() && upperState.starts_with(entry.NamePrefix)) {
            s = entry.StateCode + " ";
            break;
        }
    }
    auto line = [&] { return c + s + std::string(zip); };
    // Both lambdas see `c` and `s` by reference, so each call measures the line as it stands after
    // the latest cut.
    auto excess = [&] { return static_cast<int>(CharCount(line())) - maxLength; };
    auto withBlank = [](std::string text) {
        if (!text.empty() && text.back() != ' ') text += ' ';
        return text;
    };
    if (excess() <= 0) return line();
    // The state gives way before the city, and the ZIP is not cut. An abbreviated state has 3
    // characters, below the minimum of 10, so it stays whole and the city is shortened instead.
    s = withBlank(CutTextToFit(s, excess(), 10));
    if (excess() <= 0) return line();
    c = withBlank(CutTextToFit(c, excess(), 10));
    return line();
}

}  // namespace lks::addresses
