/*
 * Unwinds a paragraph's object chain and keeps a cell's rare texts and own border in a record that
 * the setters create on first need, while the getters fall back to shared empty values and
 * allocate nothing.
 */
#include "richtext/document/par_objects.h"

namespace lks::richtext {

TParObject::~TParObject() {
    // Unwind the chain without recursion.
    auto next = std::move(next_);
    while (next) next = std::move(next->Next());
}

namespace {

const std::string& NoText() {
    static const std::string none;
    return none;
}

}  // namespace

const std::string& TParObjectTable::CellName() const {
    return texts_ ? texts_->Name : NoText();
}

const std::string& TParObjectTable::CellCommand() const {
    return texts_ ? texts_->Command : NoText();
}

void TParObjectTable::SetCellName(std::string value) {
    // Setting an empty name on a cell without a record allocates nothing; once a record exists,
    // the empty value is stored in it.
    if (texts_ || !value.empty()) Texts().Name = std::move(value);
}

void TParObjectTable::SetCellCommand(std::string value) {
    if (texts_ || !value.empty()) Texts().Command = std::move(value);
}

const TBorder& TParObjectTable::OwnBorder() const {
    static const TBorder none;
    return texts_ ? texts_->OwnBorder : none;
}

void TParObjectTable::SetOwnBorder(const TBorder& value) {
    if (texts_ || value.Flags != 0) Texts().OwnBorder = value;
}

TParObjectTable::CellTexts& TParObjectTable::Texts() {
    if (!texts_) texts_ = std::make_unique<CellTexts>();
    return *texts_;
}

void TParBandObject::PaintDecoration(platform::Canvas&, const platform::PixelRect&) {}

}  // namespace lks::richtext
