/*
 * Keeps the link between editors and a shared style collection consistent from both ends:
 * whichever is destroyed first removes itself from the other.
 */
#include "richtext/document/editor_interfaces.h"

#include <algorithm>

namespace lks::richtext {

TRtCustomRtfEditClass::~TRtCustomRtfEditClass() {
    SetRtStyleCollection(nullptr);
}

void TRtCustomRtfEditClass::MouseDown(uint8_t, uint32_t, int, int) {}
void TRtCustomRtfEditClass::MouseUp(uint8_t, uint32_t, int, int) {}
void TRtCustomRtfEditClass::MouseMove(uint32_t, int, int) {}

void TRtCustomRtfEditClass::SetRtStyleCollection(TRtCustomStyleCollection* collection) {
    if (collection == styleCollection_) return;
    if (styleCollection_ != nullptr) {
        auto& clients = styleCollection_->clients_;
        clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
    }
    styleCollection_ = collection;
    if (collection != nullptr) collection->clients_.push_back(this);
}

void TRtCustomToolCtrl::AttachEditor(TRtCustomRtfEditClass* editor) {
    editor_ = editor;
    // Runs after the editor is stored, so Editor() already returns the new one; the handler may be
    // given null.
    if (rtfEditChanged_) rtfEditChanged_(*this, editor);
}

TRtCustomStyleCollection::~TRtCustomStyleCollection() {
    // Writes the field directly, because SetRtStyleCollection would erase from clients_ while this
    // loop walks it.
    for (TRtCustomRtfEditClass* client : clients_) client->styleCollection_ = nullptr;
}

}  // namespace lks::richtext
