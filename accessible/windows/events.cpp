// What the Windows bridge raises for readers, translated from what the
// Model tells: the focus, an entry's caret and value, a result's new value.
// Each change is raised once per mechanism a reader listens to: MSAA's
// WinEvents for MSAA readers; for UI Automation's, one that is spoken (a
// notification, or where Windows has none, a live region), beside the
// property changes that keep a client's copy right.
#include "accessible/windows/bridge.hpp"

#include <exception>

namespace accessible::win {

namespace {

// The activity a notification belongs to, as the calculator that comes
// with Windows names its display's: a reader keeps only the latest of a
// burst of them.
constexpr const wchar_t* ACTIVITY = L"DisplayUpdated";

void raise_property(const Uia& uia, IRawElementProviderSimple* provider, int property, const std::string& now) {
  VARIANT before;
  VariantInit(&before);
  VARIANT after;
  after.vt = VT_BSTR;
  after.bstrVal = bstr(now);
  uia.RaiseAutomationPropertyChangedEvent(provider, property, before, after);
  VariantClear(&after);
}

}  // namespace

void WindowsBridge::listen() {
  model_.listen({
      .focus_changed = [this](const Element& element, bool focused) {
        if (focused) this->focused(element);
      },
      .caret_moved = [this](const Element& element) { caret_moved(element); },
      .destroyed = [this](const Element& element) { release(*node_of(element.path)); },
      .window_destroyed = [this] { release(*nodes_.back()); },
  });
}

void WindowsBridge::text_changed(const std::string& path) {
  // Called from the window's own handlers: nothing may be thrown back.
  try {
    const Element* element = model_.find(path);
    if (!element) return;
    if (element->role == Role::entry) value_changed(*element);
    if (element->role == Role::result) announce(*element, model_.text(*element));
  } catch (const std::exception&) {
    // The widget is going: nothing left to tell.
  }
}

void WindowsBridge::focused(const Element& element) {
  Node* node = node_of(element.path);
  if (!node || !node->object) return;
  NotifyWinEvent(EVENT_OBJECT_FOCUS, node->hwnd, OBJID_CLIENT, CHILDID_SELF);
  if (const Uia* uia = Uia::loaded()) uia->RaiseAutomationEvent(node->object->provider(), uia::FOCUS_CHANGED_EVENT);
}

void WindowsBridge::caret_moved(const Element& element) {
  Node* node = node_of(element.path);
  if (!node || !node->object) return;
  NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, node->hwnd, OBJID_CARET, CHILDID_SELF);
  if (const Uia* uia = Uia::loaded())
    uia->RaiseAutomationEvent(node->object->provider(), uia::TEXT_SELECTION_CHANGED_EVENT);
}

void WindowsBridge::value_changed(const Element& entry) {
  Node* node = node_of(entry.path);
  if (!node || !node->object) return;
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, node->hwnd, OBJID_CLIENT, CHILDID_SELF);
  if (const Uia* uia = Uia::loaded())
    raise_property(*uia, node->object->provider(), uia::VALUE_VALUE, model_.text(entry));
}

void WindowsBridge::announce(const Element& result, const std::string& text) {
  Node* node = node_of(result.path);
  if (!node || !node->object) return;
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, node->hwnd, OBJID_CLIENT, CHILDID_SELF);
  const Uia* uia = Uia::loaded();
  if (!uia) return;  // no UIA client has asked: nobody to tell
  IRawElementProviderSimple* provider = node->object->provider();
  raise_property(*uia, provider, uia::NAME, model_.name(result));
  if (uia->RaiseNotificationEvent) {
    BSTR spoken = bstr(text);
    BSTR activity = SysAllocString(ACTIVITY);
    uia->RaiseNotificationEvent(provider, uia::NOTIFICATION_KIND_OTHER, uia::NOTIFICATION_IMPORTANT_MOST_RECENT,
                                spoken, activity);
    SysFreeString(activity);
    SysFreeString(spoken);
  } else {
    uia->RaiseAutomationEvent(provider, uia::LIVE_REGION_CHANGED_EVENT);
  }
}

}  // namespace accessible::win
