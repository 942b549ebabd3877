#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

namespace lks::richtext {

class TRtCustomStyleCollection;

// Common base of the editor control and the print preview, so that the engine and the tool
// controls never depend on a concrete window class.
class TRtCustomRtfEditClass {
  public:
    virtual ~TRtCustomRtfEditClass();

    // Mouse handlers are only passed on by the base (button as one byte).
    virtual void MouseDown(uint8_t button, uint32_t shift, int x, int y);
    virtual void MouseUp(uint8_t button, uint32_t shift, int x, int y);
    virtual void MouseMove(uint32_t shift, int x, int y);

    virtual void InputCharAt(char16_t c) = 0;
    virtual void SaveToStreamAndClear(std::ostream& stream) = 0;
    virtual void ExecuteToolCommand(int command, int value) = 0;
    virtual void UpdateToolState() = 0;
    virtual void SaveToStream(std::ostream& stream) = 0;
    virtual void AdjustToClientArea() = 0;
    virtual void UpdateLinkedControls() {}

    TRtCustomStyleCollection* RtStyleCollection() const { return styleCollection_; }
    // Leaves the old collection's client list and joins the new one; the same collection
    // again does nothing.
    void SetRtStyleCollection(TRtCustomStyleCollection* collection);

  private:
    friend class TRtCustomStyleCollection;
    TRtCustomStyleCollection* styleCollection_ = nullptr;
};

// Base of toolbars, tool panels and rulers that follow an editor.
class TRtCustomToolCtrl {
  public:
    virtual ~TRtCustomToolCtrl() = default;

    // (the tool control, the new editor)
    using EditChangedHandler = std::function<void(TRtCustomToolCtrl&, TRtCustomRtfEditClass*)>;
    const EditChangedHandler& RTFEditChanged() const { return rtfEditChanged_; }
    void SetRTFEditChanged(EditChangedHandler handler) { rtfEditChanged_ = std::move(handler); }

    // Follows editor from now on and tells RTFEditChanged.
    virtual void AttachEditor(TRtCustomRtfEditClass* editor);
    virtual void UpdateStringValue(int command, std::u16string_view value) = 0;
    virtual void SelectButton(int command) = 0;
    virtual void UpdateEnabled() {}
    virtual void InitButtons() {}
    virtual void DeselectButton(int command) = 0;
    virtual void EnableButton(int command, bool enabled) = 0;
    virtual void UpdateComboValue(int command, int value) = 0;
    virtual void HandleEditorMessage(int message, int value) = 0;

    TRtCustomRtfEditClass* Editor() const { return editor_; }

  private:
    TRtCustomRtfEditClass* editor_ = nullptr;
    EditChangedHandler rtfEditChanged_;
};

// A collection of styles shared by editors; it keeps the list of its client editors.
class TRtCustomStyleCollection {
  public:
    TRtCustomStyleCollection() = default;
    TRtCustomStyleCollection(const TRtCustomStyleCollection&) = delete;
    TRtCustomStyleCollection& operator=(const TRtCustomStyleCollection&) = delete;
    // Tells every client that the collection is gone.
    virtual ~TRtCustomStyleCollection();

    const std::vector<TRtCustomRtfEditClass*>& Clients() const { return clients_; }

  private:
    friend class TRtCustomRtfEditClass;
    std::vector<TRtCustomRtfEditClass*> clients_;
};

}  // namespace lks::richtext
