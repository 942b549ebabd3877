/*
 * Keeps one engine-wide state in a function-local static and ties its lifetime to a count of
 * users. Engine() builds the state on first use without counting, while EngineStartup and
 * EngineShutdown move the count, and the last shutdown drops the state. Two independent helpers
 * format group captions and list colour indexes.
 */
#include "richtext/document/engine_state.h"

#include <clocale>
#include <memory>

#include "richtext/document/document_reader.h"
#include "richtext/document/engine_messages.h"
#include "richtext/document/form_controls.h"
#include "richtext/document/object_stream.h"
#include "richtext/document/picture_object.h"

namespace lks::richtext {
namespace {

struct EngineHolder {
    std::unique_ptr<EngineState> state;
    int users = 0;
};

EngineHolder& Holder() {
    static EngineHolder holder;
    return holder;
}

}  // namespace

EngineState::EngineState() {
    const std::lconv* conv = std::localeconv();
    // An absent or empty separator keeps the default '.'; of a longer one only the first byte is
    // taken.
    if (conv != nullptr && conv->decimal_point != nullptr && conv->decimal_point[0] != '\0') {
        engineDecimalChar_ = static_cast<unsigned char>(conv->decimal_point[0]);
    }
    engineStringLoader_ = &LoadEngineString;
    // The registrars get *this because the holder is still empty here, so a call to Engine() would
    // begin a second construction.
    RegisterEngineObjectClasses(*this);
    RegisterPictureClasses(*this);
    RegisterFormControlClasses(*this);
    RegisterReaderWriterClasses(*this);
}

EngineState& Engine() {
    auto& holder = Holder();
    if (!holder.state) holder.state = std::make_unique<EngineState>();
    return *holder.state;
}

void EngineStartup() {
    auto& holder = Holder();
    ++holder.users;
    Engine();
}

void EngineShutdown() {
    auto& holder = Holder();
    // A shutdown without a startup changes nothing.
    if (holder.users == 0 || --holder.users > 0) return;
    if (holder.state) holder.state->ReferencePrinter().CloseReferencePrinterDC();
    holder.state.reset();
}

std::string FormatGroupCaption(std::string_view caption) {
    while (!caption.empty() && caption.front() == ' ') caption.remove_prefix(1);
    while (!caption.empty() && caption.back() == ' ') caption.remove_suffix(1);
    while (!caption.empty() && caption.back() == ':') caption.remove_suffix(1);
    // " Total: " becomes " Total "; an empty caption gives two blanks.
    return " " + std::string(caption) + " ";
}

std::vector<int> UsedColorIndexes(const TColorTable& table) {
    std::vector<int> used;
    for (int i = 0; i < kColorTableSize; ++i) {
        if (i < 16 || table.Entries()[i].Used) used.push_back(i);
    }
    return used;
}

}  // namespace lks::richtext
