// The Windows bridge: one Object per element's widget window (and one for
// each of the application's two windows: the wrapper with the title bar
// and "." inside it), made once Tk has made the window, and the
// events readers listen for, translated from what the Model tells.
// bridge.cpp keeps the windows and answers WM_GETOBJECT; events.cpp raises.
#pragma once

#include "accessible/windows/object.hpp"
#include "tcl/later.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace accessible::win {

class WindowsBridge final : public Bridge, public Host {
 public:
  WindowsBridge(tcl::Interp& interp, std::vector<Element> elements);
  ~WindowsBridge() override;

  // Bridge
  void text_changed(const std::string& path) override;

  // Host
  Model& model() override { return model_; }
  ComPtr<Object> focus_object() override;
  ComPtr<IRawElementProviderSimple> provider(const std::string& path) override;
  void press_later(const Element& element) override;

 private:
  // One element's widget (or, with no element, "." or the wrapper Tk
  // makes around it) and the window it answers for once Tk has made it.
  struct Node {
    Node(WindowsBridge& bridge, const Element* element, bool wrapper = false);
    WindowsBridge* bridge;
    const Element* element;
    bool wrapper;
    HWND hwnd = nullptr;
    ComPtr<Object> object;
    bool released = false;  // the widget is going: nothing more to attach
    tcl::IdleCall press;  // the button's action, once a caller has its answer
    // What the model has told of the element since events were last
    // raised: one look may tell a change in parts (a replacement as the
    // text removed and the text inserted; the caret and the selection),
    // which a reader is to hear of once.
    struct Pending {
      bool value = false;
      bool caret = false;
      bool selection = false;
      std::optional<std::string> announcement;
    } pending;
  };

  Node* node_of(const Element* element);
  void attach(Node& node);
  // The widget is going: ends what `node` holds, its subclass, its
  // object's connections, its pending action, its event handler.
  void release(Node& node);
  // The node's window is gone: so is its object.
  void forget_window(Node& node);
  // A reader asks the window for its object.
  LRESULT answer(Node& node, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK on_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                     DWORD_PTR node) noexcept;

  // events.cpp: what the model tells, raised for readers
  void on(const Event& event);
  // Raises what the nodes have pending, once the model's look is done.
  void raise_pending();
  // Tk's focus moved (a click, Tab, or the window active again): the
  // element with it is told once the message at hand is done, so after
  // the system's own focus event for ".", which names only the window.
  void focus_later();
  void raise_focus();
  void text_selection_changed(Node& node, bool caret, bool selection);
  void value_changed(Node& node);
  void announce(Node& node, const std::string& text);

  Model model_;  // before the nodes that use it, so destroyed after them
  // The elements' in order, then "."'s, then the wrapper's.
  std::vector<std::unique_ptr<Node>> nodes_;
  Node& dot() { return *nodes_[nodes_.size() - 2]; }
  bool focus_posted_ = false;
  bool com_tried_ = false;
  bool com_initialised_ = false;
  tcl::IdleCall raise_later_{[this] { raise_pending(); }};  // last: cancelled first
};

}  // namespace accessible::win
