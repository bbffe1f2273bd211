// What the Windows bridge raises for readers, translated from what the
// Model tells: the focus, an entry's caret and value, a result's new value.
// Each change is raised once per mechanism a reader listens to: MSAA's
// WinEvents for MSAA readers; for UI Automation's, one that is spoken (a
// notification, or where Windows has none, a live region), beside the
// property changes that keep a client's copy right.
#include "accessible/windows/bridge.hpp"

#include <type_traits>
#include <utility>
#include <variant>

namespace accessible::win {

namespace {

// The one activity every result's notification belongs to, processed
// CurrentThenMostRecent: a reader finishes what it is saying (the echo of
// the key just typed), then says the latest of a burst. NVDA 2024.4 cancels
// speech before ImportantMostRecent and MostRecent notifications
// (NVDAObjects/UIA/__init__.py 2435-2441), which would cut that echo; it
// merges notifications of one element, kind, processing and activity itself
// (nvdaHelper/local/UIAEventLimiter/eventRecord.h 62-82), and each key press
// interrupts speech (keyboardHandler.py 582), so a burst needs no cancel.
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

void WindowsBridge::on(const Event& event) {
  // Told from Tk's handlers and idle calls: nothing may be thrown back.
  try {
    std::visit(
        [this](const auto& told) {
          using Told = std::decay_t<decltype(told)>;
          if constexpr (std::is_same_v<Told, event::WindowDestroyed>) {
            for (const auto& node : nodes_)
              if (!node->element) release(*node);
          } else if constexpr (std::is_same_v<Told, event::WindowFocusChanged>) {
            // Windows tells readers of its windows' focus itself; the element's
            // is told again once "." has Windows' focus (bridge.cpp).
          } else {
            Node* node = node_of(told.element);
            if (!node) return;
            if constexpr (std::is_same_v<Told, event::Destroyed>) release(*node);
            if (!node->object) return;  // no window yet, or no more
            if constexpr (std::is_same_v<Told, event::FocusChanged>) {
              if (told.focused) focus_later();
              return;
            } else if constexpr (std::is_same_v<Told, event::CaretMoved>) {
              node->pending.caret = true;
            } else if constexpr (std::is_same_v<Told, event::SelectionChanged>) {
              node->pending.selection = true;
            } else if constexpr (std::is_same_v<Told, event::TextInserted> ||
                                 std::is_same_v<Told, event::TextRemoved>) {
              // Only an entry has a value; a result's new text is its new
              // name, told with its announcement.
              if (told.element->role != Role::entry) return;
              node->pending.value = true;
            } else if constexpr (std::is_same_v<Told, event::Announced>) {
              node->pending.announcement = told.text;
            }
            // Scheduled from the model's look, which runs at idle: this
            // runs once the look is done.
            raise_later_.schedule();
          }
        },
        event);
  } catch (...) {
    // The widget went as it was read: nothing left to tell.
  }
}

void WindowsBridge::raise_pending() {
  // In the window's order, as the model told them: an entry's text, its
  // caret, then its result.
  for (const auto& node : nodes_) {
    const Node::Pending pending = std::exchange(node->pending, {});
    if (!node->object) continue;
    try {
      if (pending.value) value_changed(*node);
      if (pending.caret || pending.selection) text_selection_changed(*node, pending.caret, pending.selection);
      if (pending.announcement) announce(*node, *pending.announcement);
    } catch (...) {
      // The widget went as it was read: nothing left to tell of it.
    }
  }
}

void WindowsBridge::text_selection_changed(Node& node, bool caret, bool selection) {
  // MSAA tells the caret and the selection apart; UIA has one event for
  // both.
  if (caret) NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, node.hwnd, OBJID_CARET, CHILDID_SELF);
  if (selection) NotifyWinEvent(EVENT_OBJECT_TEXTSELECTIONCHANGED, node.hwnd, OBJID_CLIENT, CHILDID_SELF);
  if (const Uia* uia = Uia::loaded())
    uia->RaiseAutomationEvent(node.object->provider(), uia::TEXT_SELECTION_CHANGED_EVENT);
}

void WindowsBridge::value_changed(Node& node) {
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, node.hwnd, OBJID_CLIENT, CHILDID_SELF);
  if (const Uia* uia = Uia::loaded())
    raise_property(*uia, node.object->provider(), uia::VALUE_VALUE, model_.text(*node.element));
}

void WindowsBridge::announce(Node& node, const std::string& text) {
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, node.hwnd, OBJID_CLIENT, CHILDID_SELF);
  // For MSAA readers, a polite live region (its LiveSetting is UIA's, on
  // the same object) that speaks its new name. NVDA drops MSAA events of a
  // window with a UIA provider, and UI Automation turns no WinEvent of such
  // a window into its own, so UIA readers hear the notification alone.
  NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, node.hwnd, OBJID_CLIENT, CHILDID_SELF);
  const Uia* uia = Uia::loaded();
  if (!uia) return;  // no UIA client has asked: nobody to tell
  IRawElementProviderSimple* provider = node.object->provider();
  raise_property(*uia, provider, uia::NAME, model_.name(*node.element));
  if (uia->RaiseNotificationEvent) {
    BSTR spoken = bstr(text);
    BSTR activity = SysAllocString(ACTIVITY);
    uia->RaiseNotificationEvent(provider, uia::NOTIFICATION_KIND_OTHER, uia::NOTIFICATION_CURRENT_THEN_MOST_RECENT,
                                spoken, activity);
    SysFreeString(activity);
    SysFreeString(spoken);
  } else {
    uia->RaiseAutomationEvent(provider, uia::LIVE_REGION_CHANGED_EVENT);
  }
}

}  // namespace accessible::win
