// The Windows bridge: one Object per element's widget window (and one for
// the application's window), made once Tk has made the window, and the
// events readers listen for, translated from what the Model tells.
// bridge.cpp keeps the windows and answers WM_GETOBJECT; events.cpp raises.
#pragma once

#include "accessible/windows/object.hpp"

#include <memory>
#include <string>
#include <vector>

#include <tk.h>

namespace accessible::win {

class WindowsBridge final : public Bridge, public Host {
 public:
  WindowsBridge(tcl::Interp& interp, std::vector<Element> elements);
  ~WindowsBridge() override;

  // Bridge
  void text_changed(const std::string& path) override;

  // Host
  Model& model() override { return model_; }
  ComPtr<IRawElementProviderSimple> provider(const std::string& path) override;
  void press_later(const Element& element) override;

 private:
  // One element's widget (or, with no element, the application's window)
  // and the window it answers for once Tk has made it.
  struct Node {
    WindowsBridge* bridge;
    const Element* element;
    Tk_Window tk_window;
    HWND hwnd = nullptr;
    ComPtr<Object> object;
    bool press_pending = false;
  };

  Node* node_of(const std::string& path);
  // Tk has mapped or moved the widget: its window exists now.
  static void on_structure(ClientData node, XEvent* event);
  static int on_any_event(ClientData bridge, XEvent* event);
  void attach(Node& node);
  // Ends what `node` holds: its subclass, its object's connections, its
  // pending action, its event handler.
  void release(Node& node);
  // The node's window is gone: so is its object.
  void forget_window(Node& node);
  static void press(ClientData node);
  // A reader asks the window for its object.
  LRESULT answer(Node& node, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK on_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                     DWORD_PTR node);

  // events.cpp
  void listen();
  void focused(const Element& element);
  void caret_moved(const Element& element);
  void value_changed(const Element& entry);
  void announce(const Element& result, const std::string& text);

  tcl::Interp& interp_;
  Model model_;  // before the nodes that use it, so destroyed after them
  std::vector<std::unique_ptr<Node>> nodes_;  // the elements' in order, then the window's
  bool com_tried_ = false;
  bool com_initialised_ = false;
};

}  // namespace accessible::win
