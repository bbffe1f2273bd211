// The bridge on Windows. Every Tk widget is a window of its own there; once
// Tk has made a widget's window, this subclasses it to answer WM_GETOBJECT
// with the widget's Object (MSAA for OBJID_CLIENT and an entry's
// OBJID_CARET, UI Automation for UiaRootObjectId); events.cpp raises what
// readers listen for. Nothing runs before a reader asks but the
// subclassing itself, and stacking the windows in reading order.
#include "accessible/windows/bridge.hpp"

#include "accessible/windows/order.hpp"

#include <commctrl.h>

#include <exception>
#include <memory>
#include <string_view>

namespace accessible {

namespace win {

namespace {

// Posted to "." to tell the focus once the message at hand is done.
UINT raise_focus_message() {
  static const UINT message = RegisterWindowMessageW(L"milmm.raise-focus");
  return message;
}

}  // namespace

WindowsBridge::Node::Node(WindowsBridge& owner, const Element* element, bool wrapper)
    : bridge(&owner),
      element(element),
      wrapper(wrapper),
      press([this] {
        // The button may have gone before its action ran.
        try {
          if (this->element) bridge->model_.press(*this->element);
        } catch (const std::exception&) {
        }
      }) {}

WindowsBridge::WindowsBridge(tcl::Interp& interp, std::vector<Element> elements)
    : model_(interp, std::move(elements)) {
  for (const Element& element : model_.elements()) nodes_.push_back(std::make_unique<Node>(*this, &element));
  nodes_.push_back(std::make_unique<Node>(*this, nullptr));
  nodes_.push_back(std::make_unique<Node>(*this, nullptr, true));
  // Mapped or moved: Tk's window of the node may exist now, or be new.
  model_.follow_native_windows([this](const Element* element) {
    if (element) {
      if (Node* node = node_of(element)) attach(*node);
    } else {
      attach(dot());
      attach(*nodes_.back());
    }
  });
  model_.listen([this](const Event& event) { on(event); });
}

WindowsBridge::~WindowsBridge() {
  for (const auto& node : nodes_) release(*node);
  if (com_initialised_) CoUninitialize();
}

void WindowsBridge::text_changed(const std::string& path) { model_.changed(path); }

ComPtr<IRawElementProviderSimple> WindowsBridge::provider(const std::string& path) {
  Node* node = node_of(model_.find(path));
  if (!node || !node->object) return {};
  IRawElementProviderSimple* provider = node->object->provider();
  provider->AddRef();
  return ComPtr<IRawElementProviderSimple>(provider);
}

ComPtr<Object> WindowsBridge::focus_object() {
  const Node* node = node_of(model_.focused_element());
  return node ? node->object : ComPtr<Object>();
}

void WindowsBridge::focus_later() {
  if (focus_posted_ || !dot().hwnd) return;
  focus_posted_ = PostMessageW(dot().hwnd, raise_focus_message(), 0, 0);
}

void WindowsBridge::raise_focus() {
  // Tk moves its focus back as "." gets Windows' focus (WM_SETFOCUS), after
  // the system told of ".": telling the widget then makes it the focus a
  // reader ends on. Until then there is no focus in this window to tell.
  if (!dot().hwnd || ::GetFocus() != dot().hwnd) return;
  Node* node = node_of(model_.focused_element());
  if (!node || !node->object) return;
  NotifyWinEvent(EVENT_OBJECT_FOCUS, node->hwnd, OBJID_CLIENT, CHILDID_SELF);
  if (const Uia* uia = Uia::loaded()) uia->RaiseAutomationEvent(node->object->provider(), uia::FOCUS_CHANGED_EVENT);
}

void WindowsBridge::press_later(const Element& element) {
  if (Node* node = node_of(&element)) node->press.schedule();
}

WindowsBridge::Node* WindowsBridge::node_of(const Element* element) {
  if (!element) return nullptr;
  for (const auto& node : nodes_)
    if (node->element == element) return node.get();
  return nullptr;
}

void WindowsBridge::attach(Node& node) {
  if (node.hwnd || node.released) return;
  HWND hwnd = reinterpret_cast<HWND>(model_.native_window(node.element));
  if (!hwnd) return;
  // The application's window is the wrapper that holds the title bar,
  // which Tk makes when "." is shown, and makes anew when its kind changes
  // (`wm overrideredirect`).
  if (node.wrapper) {
    hwnd = GetAncestor(hwnd, GA_ROOT);
    wchar_t name[32];
    if (!hwnd || !GetClassNameW(hwnd, name, 32) || std::wstring_view(name) != L"TkTopLevel") return;
  }
  if (!hwnd || !SetWindowSubclass(hwnd, on_message, 0, reinterpret_cast<DWORD_PTR>(&node))) return;
  node.hwnd = hwnd;
  node.object = Object::make(*this, node.element, hwnd);
  // By the time "." is shown Tk has made all its widgets' windows; one made
  // later is put in its place as it comes.
  if (node.wrapper || nodes_.back()->hwnd) {
    try {
      stack_in_reading_order(model_, ".");
    } catch (const std::exception&) {
      // The window is going as it is shown: no order left to keep.
    }
  }
}

void WindowsBridge::release(Node& node) {
  // Before the widget's own destroy procedure (the model tells of it from
  // a handler that sees every event first): a classic Tk label puts back
  // its window's original procedure there, past a subclass left in place.
  node.press.cancel();
  if (node.hwnd) RemoveWindowSubclass(node.hwnd, on_message, 0);
  forget_window(node);
  node.released = true;
}

void WindowsBridge::forget_window(Node& node) {
  if (&node == &dot()) focus_posted_ = false;  // went with the window
  node.hwnd = nullptr;
  node.pending = {};
  if (node.object) node.object->disconnect();
  node.object = {};
}

LRESULT WindowsBridge::answer(Node& node, WPARAM wparam, LPARAM lparam) {
  if (!node.object) return 0;
  const LONG id = static_cast<LONG>(lparam);
  // The caret of "." or the wrapper, which hold Windows' focus, is that of
  // the entry with Tk's.
  ComPtr<Object> caret_of = node.element ? node.object : focus_object();
  IAccessible* msaa = id == OBJID_CLIENT ? node.object->accessible()
                      : id == OBJID_CARET && caret_of ? caret_of->caret()
                                                      : nullptr;
  if (!msaa && id != uia::ROOT_OBJECT_ID) return 0;
  // COM is made ready on this thread the first time a reader asks, and
  // only then.
  if (!com_tried_) {
    com_tried_ = true;
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    com_initialised_ = result == S_OK || result == S_FALSE;
  }
  if (msaa) {
    const Oleacc* oleacc = Oleacc::load();
    return oleacc ? oleacc->LresultFromObject(__uuidof(IAccessible), wparam, msaa) : 0;
  }
  const Uia* uia = Uia::load();
  return uia ? uia->ReturnRawElementProvider(node.hwnd, wparam, lparam, node.object->provider()) : 0;
}

LRESULT CALLBACK WindowsBridge::on_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                           DWORD_PTR data) noexcept {
  auto& node = *reinterpret_cast<Node*>(data);
  if (message == raise_focus_message() && &node == &node.bridge->dot()) {
    node.bridge->focus_posted_ = false;
    try {
      node.bridge->raise_focus();
    } catch (...) {
      // The widget went as it was read: nothing left to tell.
    }
    return 0;
  }
  if (message == WM_GETOBJECT) {
    // Nothing may unwind through the system's frames: an object that
    // cannot be made is no answer, and the window answers for itself.
    try {
      if (const LRESULT result = node.bridge->answer(node, wparam, lparam)) return result;
    } catch (...) {
    }
  } else if (message == WM_NCDESTROY) {
    // The window goes before Tk tells of it (a toplevel's wrapper does):
    // the object goes with it, and the next window Tk makes for the widget
    // gets an object of its own.
    RemoveWindowSubclass(hwnd, on_message, 0);
    node.bridge->forget_window(node);
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

}  // namespace win

std::unique_ptr<Bridge> connect(tcl::Interp& interp, std::vector<Element> elements) {
  try {
    return std::make_unique<win::WindowsBridge>(interp, std::move(elements));
  } catch (const std::exception&) {
    return nullptr;  // the window starts without a reader's view of it
  }
}

}  // namespace accessible
