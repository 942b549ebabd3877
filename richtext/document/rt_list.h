#pragma once

#include "platform/text_case.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lks::richtext {

// A keyed list of fixed-shape items, each with a name and a text: the text's table list,
// merge-field list and number-style list. New items go to the head; searches run from the
// head. Names are UTF-8. Items are found by key, and the next free key is had, without a
// walk over the list: a text with many table rows reads and writes in linear time.
template <typename T>
class TRtList {
  public:
    struct ItemNode {
        T Data{};
        std::string Name;
        std::string Text;
        int32_t Key = 0;
        bool Hidden = false;  // a hidden item hands out no name or text
    };

    using FreeItemHandler = std::function<void(T&, int argument)>;

    TRtList() = default;
    TRtList(const TRtList&) = delete;
    TRtList& operator=(const TRtList&) = delete;
    ~TRtList() { Clear(); }

    // Clears this list and copies every item of source in order.
    void Assign(const TRtList& source) {
        Clear();
        items_ = source.items_;
        lastKey_ = source.lastKey_;
        Reindex();
    }

    // Copies data into the item with this key, and replaces its name when one is given.
    bool SetItem(const std::string* name, const T& data, int32_t key) {
        ItemNode* item = Find(key);
        if (item == nullptr) return false;
        item->Data = data;
        if (name != nullptr) item->Name = *name;
        return true;
    }

    void Delete(int32_t key, int argument = 0) {
        const auto found = newest_.find(key);
        if (found == newest_.end()) return;
        if (onFreeItem_) onFreeItem_(found->second->Data, argument);
        // Taking the newest or the oldest item moves no other; any other erase does.
        bool moved = false;
        if (found->second == &items_.front()) {
            items_.pop_front();
        } else if (found->second == &items_.back()) {
            items_.pop_back();
        } else {
            items_.erase(
                std::find_if(items_.begin(), items_.end(),
                             [node = found->second](const ItemNode& n) { return &n == node; }));
            moved = true;
        }
        const auto counted = keyCounts_.find(key);
        if (--counted->second == 0) {
            keyCounts_.erase(counted);
            newest_.erase(found);
        } else {
            moved = true;  // an older item of the same key is found again
        }
        if (moved) Reindex();
    }

    void Clear() {
        if (onFreeItem_) {
            for (auto& item : items_) onFreeItem_(item.Data, 0);
        }
        items_.clear();
        newest_.clear();
        keyCounts_.clear();
        lastKey_ = 0;
    }

    void Add(int32_t key, std::string_view name, const T& data) {
        AddWithText(key, name, data, {});
    }

    void AddWithText(int32_t key, std::string_view name, const T& data, std::string_view text) {
        ItemNode node;
        node.Data = data;
        node.Name = std::string(name);
        node.Text = std::string(text);
        node.Key = key;
        items_.push_front(std::move(node));
        newest_[key] = &items_.front();
        ++keyCounts_[key];
    }

    // The key of the first item holding data; otherwise the data is added under the next
    // free key.
    int32_t FindOrAddData(std::string_view name, const T& data) {
        for (const auto& item : items_) {
            if (item.Data == data) return item.Key;
        }
        if (keyLocked_) return lastKey_;
        lastKey_ = NextFreeKey();
        Add(lastKey_, name, data);
        return lastKey_;
    }

    bool GetItem(std::string* name, T* data, int32_t key) const {
        const ItemNode* item = Find(key);
        if (item == nullptr) return false;
        if (data != nullptr) *data = item->Data;
        if (name != nullptr) *name = item->Name;
        return true;
    }

    int32_t AddNamed(std::string_view name, std::string_view text, const T& data) {
        if (keyLocked_) return lastKey_;
        lastKey_ = NextFreeKey();
        AddWithText(lastKey_, name, data, text);
        return lastKey_;
    }

    int32_t AddName(std::string_view name, const T& data) { return AddNamed(name, {}, data); }

    void SetName(int32_t key, std::string_view name) {
        if (ItemNode* item = Find(key)) item->Name = std::string(name);
    }

    void SetText(int32_t key, std::string_view text) {
        if (ItemNode* item = Find(key)) item->Text = std::string(text);
    }

    // The first item whose name equals name ignoring case: its stored name goes back into
    // name, its data and key into the outputs that are given.
    bool FindByName(std::string& name, T* data, int32_t* key) const {
        for (const auto& item : items_) {
            if (!platform::SameText(item.Name, name)) continue;
            name = item.Name;
            if (data != nullptr) *data = item.Data;
            if (key != nullptr) *key = item.Key;
            return true;
        }
        return false;
    }

    std::string GetName(int32_t key) const {
        const ItemNode* item = Find(key);
        return item == nullptr || item->Hidden ? std::string() : item->Name;
    }

    std::string GetText(int32_t key) const {
        const ItemNode* item = Find(key);
        return item == nullptr || item->Hidden || !textsEnabled_ ? std::string() : item->Text;
    }

    // Key of the first item with this name ignoring case; 0 when none.
    int32_t FindKeyByName(std::string_view name) const {
        for (const auto& item : items_) {
            if (platform::SameText(item.Name, name)) return item.Key;
        }
        return 0;
    }

    // One more than the largest key in the list; 1 for an empty list.
    int32_t NextFreeKey() const {
        const int32_t largest = keyCounts_.empty() ? 0 : std::max(keyCounts_.rbegin()->first, 0);
        return largest + 1;
    }

    // Called with an item's data when the item is freed; single deletions pass an argument.
    const FreeItemHandler& OnFreeItem() const { return onFreeItem_; }
    void SetOnFreeItem(FreeItemHandler handler) { onFreeItem_ = std::move(handler); }
    // While set, FindOrAddData and AddNamed add nothing and answer LastKey().
    bool KeyLocked() const { return keyLocked_; }
    void SetKeyLocked(bool value) { keyLocked_ = value; }
    // Item texts are kept but handed out by GetText only while this is set.
    bool TextsEnabled() const { return textsEnabled_; }
    void SetTextsEnabled(bool value) { textsEnabled_ = value; }

    int32_t LastKey() const { return lastKey_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // The items, newest first.
    const std::deque<ItemNode>& Items() const { return items_; }
    // The newest item with this key.
    ItemNode* Find(int32_t key) {
        const auto found = newest_.find(key);
        return found == newest_.end() ? nullptr : found->second;
    }
    const ItemNode* Find(int32_t key) const { return const_cast<TRtList*>(this)->Find(key); }

  private:
    void Reindex() {
        newest_.clear();
        keyCounts_.clear();
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            newest_[it->Key] = &*it;
            ++keyCounts_[it->Key];
        }
    }

    FreeItemHandler onFreeItem_;
    bool keyLocked_ = false;
    bool textsEnabled_ = false;
    // Adding at either end of a deque keeps every other item where it is.
    std::deque<ItemNode> items_;
    std::unordered_map<int32_t, ItemNode*> newest_;  // by key, the item Find answers
    std::map<int32_t, int> keyCounts_;               // items per key, for NextFreeKey
    int32_t lastKey_ = 0;
};

}  // namespace lks::richtext
