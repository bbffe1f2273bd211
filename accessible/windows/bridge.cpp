// The bridge on Windows. Every Tk widget is a window of its own there; once
// Tk has made a widget's window, this subclasses it to answer WM_GETOBJECT
// with the widget's Object (MSAA for OBJID_CLIENT, UI Automation for
// UiaRootObjectId) and raises the events readers listen for: the result's
// name change as a live region, an entry's value change, focus moves.
// Nothing runs before a reader asks but the subclassing itself.
#include "accessible/windows/object.hpp"

#include <commctrl.h>
#include <tkPlatDecls.h>

#include <exception>
#include <memory>
#include <string_view>
#include <vector>

namespace accessible {

namespace win {

namespace {

constexpr LONG UIA_ROOT_OBJECT_ID = -25;  // UiaRootObjectId
constexpr int UIA_FOCUS_CHANGED_EVENT = 20005;
constexpr int UIA_LIVE_REGION_CHANGED_EVENT = 20024;
constexpr int UIA_NAME_PROPERTY = 30005;
constexpr int UIA_VALUE_VALUE_PROPERTY = 30045;
constexpr int NOTIFICATION_KIND_OTHER = 4;
constexpr int NOTIFICATION_MOST_RECENT = 3;

// Looks up `name` in `module`, typed as `function`.
template <class Function>
bool find(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

bool uia_loaded = false;

}  // namespace

const Uia* Uia::load() {
  static const Uia* const uia = [] () -> const Uia* {
    static Uia functions{};
    HMODULE module = LoadLibraryW(L"uiautomationcore.dll");
    if (!module) return nullptr;
    const bool found = find(module, "UiaReturnRawElementProvider", functions.ReturnRawElementProvider) &&
                       find(module, "UiaHostProviderFromHwnd", functions.HostProviderFromHwnd) &&
                       find(module, "UiaRaiseAutomationEvent", functions.RaiseAutomationEvent) &&
                       find(module, "UiaRaiseAutomationPropertyChangedEvent",
                            functions.RaiseAutomationPropertyChangedEvent) &&
                       find(module, "UiaDisconnectProvider", functions.DisconnectProvider);
    if (!found) return nullptr;
    find(module, "UiaRaiseNotificationEvent", functions.RaiseNotificationEvent);  // may be missing
    return &functions;
  }();
  uia_loaded = uia != nullptr;
  return uia;
}

const Uia* Uia::loaded() { return uia_loaded ? load() : nullptr; }

const Oleacc* Oleacc::load() {
  static const Oleacc* const oleacc = [] () -> const Oleacc* {
    static Oleacc functions{};
    HMODULE module = LoadLibraryW(L"oleacc.dll");
    if (!module) return nullptr;
    const bool found = find(module, "LresultFromObject", functions.LresultFromObject) &&
                       find(module, "CreateStdAccessibleObject", functions.CreateStdAccessibleObject) &&
                       find(module, "AccessibleObjectFromWindow", functions.AccessibleObjectFromWindow);
    return found ? &functions : nullptr;
  }();
  return oleacc;
}

namespace {

class WindowsBridge;

// One element's widget (or, with no element, the application's window) and
// the window it answers for once Tk has made it.
struct Node {
  WindowsBridge* bridge;
  const Element* element;
  Tk_Window tk_window;
  HWND hwnd = nullptr;
  ComPtr<Object> object;
  bool press_pending = false;
};

class WindowsBridge final : public Bridge, public Host {
 public:
  WindowsBridge(tcl::Interp& interp, std::vector<Element> elements) : model_(interp, std::move(elements)) {
    for (const Element& element : model_.elements())
      nodes_.push_back(std::make_unique<Node>(Node{this, &element, model_.tk_window(element), nullptr, {}, false}));
    nodes_.push_back(std::make_unique<Node>(Node{this, nullptr, Tk_MainWindow(interp.get()), nullptr, {}, false}));
    for (const auto& node : nodes_) Tk_CreateEventHandler(node->tk_window, StructureNotifyMask, on_structure, node.get());
    Tk_CreateGenericHandler(on_any_event, this);
    model_.listen({
        .focus_changed = [this](const Element& element, bool focused) {
          if (focused) this->focused(element);
        },
        .caret_moved = {},
        .destroyed = [this](const Element& element) { release(*node_of(element.path)); },
        .window_destroyed = [this] { release(*nodes_.back()); },
    });
  }

  ~WindowsBridge() override {
    Tk_DeleteGenericHandler(on_any_event, this);
    for (const auto& node : nodes_) release(*node);
    if (com_initialised_) CoUninitialize();
  }

  void text_changed(const std::string& path) override {
    Node* node = node_of(path);
    if (!node || !node->object) return;
    const Role role = node->element->role;
    if (role == Role::result) {
      NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, node->hwnd, OBJID_CLIENT, CHILDID_SELF);
      NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, node->hwnd, OBJID_CLIENT, CHILDID_SELF);
    } else if (role == Role::entry) {
      NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, node->hwnd, OBJID_CLIENT, CHILDID_SELF);
    }
    if (const Uia* uia = Uia::loaded(); uia && (role == Role::result || role == Role::entry)) {
      try {
        raise_uia_text_changed(*uia, *node);
      } catch (const std::exception&) {
        // The widget is going: nothing left to announce.
      }
    }
  }

  // Host
  Model& model() override { return model_; }

  ComPtr<IRawElementProviderSimple> provider(const std::string& path) override {
    Node* node = node_of(path);
    if (!node || !node->object) return {};
    IRawElementProviderSimple* provider = node->object->provider();
    provider->AddRef();
    return ComPtr<IRawElementProviderSimple>(provider);
  }

  void press_later(const Element& element) override {
    Node* node = node_of(element.path);
    if (!node || node->press_pending) return;
    node->press_pending = true;
    Tcl_DoWhenIdle(press, node);
  }

 private:
  Node* node_of(const std::string& path) {
    for (const auto& node : nodes_)
      if (node->element && node->element->path == path) return node.get();
    return nullptr;
  }

  // Tk has mapped or moved the widget: its window exists now.
  static void on_structure(ClientData data, XEvent* event) {
    auto* node = static_cast<Node*>(data);
    if (event->type == MapNotify || event->type == ConfigureNotify) node->bridge->attach(*node);
  }

  // A result's new text as UIA tells of it: a name change, a live region
  // change and, where Windows has it, a notification a reader speaks
  // whatever it is watching; an entry's as a change of its value.
  void raise_uia_text_changed(const Uia& uia, Node& node) {
    IRawElementProviderSimple* provider = node.object->provider();
    const std::wstring text = utf16(model_.text(*node.element));
    VARIANT before;
    VariantInit(&before);
    VARIANT now;
    now.vt = VT_BSTR;
    now.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (node.element->role == Role::entry) {
      uia.RaiseAutomationPropertyChangedEvent(provider, UIA_VALUE_VALUE_PROPERTY, before, now);
    } else {
      uia.RaiseAutomationPropertyChangedEvent(provider, UIA_NAME_PROPERTY, before, now);
      uia.RaiseAutomationEvent(provider, UIA_LIVE_REGION_CHANGED_EVENT);
      if (uia.RaiseNotificationEvent) {
        BSTR activity = SysAllocString(L"milmm.result");
        uia.RaiseNotificationEvent(provider, NOTIFICATION_KIND_OTHER, NOTIFICATION_MOST_RECENT, now.bstrVal,
                                   activity);
        SysFreeString(activity);
      }
    }
    VariantClear(&now);
  }

  // Every event, before any widget's own handler: a widget going must
  // lose its subclass before its destroy procedure runs, since a classic
  // Tk label puts back its window's original procedure there, past ours.
  static int on_any_event(ClientData data, XEvent* event) {
    if (event->type != DestroyNotify) return 0;
    auto* bridge = static_cast<WindowsBridge*>(data);
    Tk_Window going = Tk_IdToWindow(event->xany.display, event->xany.window);
    for (const auto& node : bridge->nodes_)
      if (going && node->tk_window == going) bridge->release(*node);
    return 0;
  }

  void attach(Node& node) {
    if (node.hwnd || !node.tk_window || Tk_WindowId(node.tk_window) == None) return;
    HWND hwnd = Tk_GetHWND(Tk_WindowId(node.tk_window));
    // The application's window is the wrapper that holds the title bar,
    // which Tk makes once "." is first shown.
    if (!node.element) {
      hwnd = GetAncestor(hwnd, GA_ROOT);
      wchar_t name[32];
      if (!hwnd || !GetClassNameW(hwnd, name, 32) || std::wstring_view(name) != L"TkTopLevel") return;
    }
    if (!hwnd || !SetWindowSubclass(hwnd, on_message, 0, reinterpret_cast<DWORD_PTR>(&node))) return;
    node.hwnd = hwnd;
    node.object = Object::make(*this, node.element, hwnd);
  }

  // Ends what `node` holds: its subclass, its object's connections, its
  // pending action, its event handler.
  void release(Node& node) {
    if (node.press_pending) Tcl_CancelIdleCall(press, &node);
    node.press_pending = false;
    if (node.hwnd) RemoveWindowSubclass(node.hwnd, on_message, 0);
    node.hwnd = nullptr;
    if (node.object) node.object->disconnect();
    node.object = {};
    if (node.tk_window) Tk_DeleteEventHandler(node.tk_window, StructureNotifyMask, on_structure, &node);
    node.tk_window = nullptr;
  }

  void focused(const Element& element) {
    Node* node = node_of(element.path);
    if (!node || !node->object) return;
    NotifyWinEvent(EVENT_OBJECT_FOCUS, node->hwnd, OBJID_CLIENT, CHILDID_SELF);
    if (const Uia* uia = Uia::loaded()) uia->RaiseAutomationEvent(node->object->provider(), UIA_FOCUS_CHANGED_EVENT);
  }

  static void press(ClientData data) {
    auto* node = static_cast<Node*>(data);
    node->press_pending = false;
    // An idle call returns to Tcl's C frames: nothing may be thrown through them.
    try {
      node->bridge->model_.press(*node->element);
    } catch (const std::exception&) {
      // The button went before its action ran.
    }
  }

  // A reader asks the window for its object: COM is made ready on this
  // thread the first time, and only then.
  LRESULT answer(Node& node, WPARAM wparam, LPARAM lparam) {
    if (!node.object) return 0;
    const LONG id = static_cast<LONG>(lparam);
    if (id != OBJID_CLIENT && id != UIA_ROOT_OBJECT_ID) return 0;
    if (!com_tried_) {
      com_tried_ = true;
      const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      com_initialised_ = result == S_OK || result == S_FALSE;
    }
    if (id == OBJID_CLIENT) {
      const Oleacc* oleacc = Oleacc::load();
      return oleacc ? oleacc->LresultFromObject(__uuidof(IAccessible), wparam, node.object->accessible()) : 0;
    }
    const Uia* uia = Uia::load();
    return uia ? uia->ReturnRawElementProvider(node.hwnd, wparam, lparam, node.object->provider()) : 0;
  }

  static LRESULT CALLBACK on_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                     DWORD_PTR data) {
    auto& node = *reinterpret_cast<Node*>(data);
    if (message == WM_GETOBJECT) {
      if (const LRESULT result = node.bridge->answer(node, wparam, lparam)) return result;
    } else if (message == WM_NCDESTROY) {
      // The window goes before Tk tells of it (a toplevel's wrapper does):
      // the object goes with it.
      RemoveWindowSubclass(hwnd, on_message, 0);
      node.hwnd = nullptr;
      if (node.object) node.object->disconnect();
      node.object = {};
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
  }

  Model model_;  // first: destroyed after the nodes that use it
  std::vector<std::unique_ptr<Node>> nodes_;  // the elements' in order, then the window's
  bool com_tried_ = false;
  bool com_initialised_ = false;
};

}  // namespace

}  // namespace win

std::unique_ptr<Bridge> connect(tcl::Interp& interp, std::vector<Element> elements) {
  try {
    return std::make_unique<win::WindowsBridge>(interp, std::move(elements));
  } catch (const std::exception&) {
    return nullptr;  // the window starts without a reader's view of it
  }
}

}  // namespace accessible
