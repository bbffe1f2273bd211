#include "accessible/atk/bridge.hpp"

#include <atk-bridge.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace accessible::atk {

namespace {

AtkBridge* the_bridge = nullptr;  // atk_get_root() has no argument
AtkObject* the_root = nullptr;

}  // namespace

AtkBridge::AtkBridge(tcl::Interp& interp, const std::vector<Element>& elements)
    : model(interp, elements),
      press_([this] {
        for (const Element* button : std::exchange(to_press_, {})) model.press(*button);
      }),
      say_([this] {
        // Once the model's look is done: the results of one press said once.
        std::string text;
        for (const std::string& part : std::exchange(to_say_, {})) text += (text.empty() ? "" : ", ") + part;
        const Element* focused = model.focused_element();
        if (!focused || focused->role != Role::button) return;
        says_on_ = focused;
        says_ = text;
        g_object_notify(G_OBJECT(object_of(*focused)), "accessible-description");
      }) {
  model.listen_keys(tell_key_listeners);
  auto make = [this](Kind kind, const Element* element) {
    nodes_.push_back(std::make_unique<Node>(Node{this, kind, element, {}, {}}));
    return make_object(*nodes_.back(), element ? element->role : Role::text);
  };
  application_ = make(Kind::application, nullptr);
  frame_ = make(Kind::frame, nullptr);
  atk_object_set_parent(frame_.get(), application_.get());
  for (const Element& element : model.elements()) {
    children_.push_back(make(Kind::element, &element));
    atk_object_set_parent(children_.back().get(), frame_.get());
  }
  for (const Element& element : model.elements()) {
    if (element.role != Role::entry) continue;
    if (const Element* prompt = model.find(element.prompt)) {
      atk_object_add_relationship(object_of(element), ATK_RELATION_LABELLED_BY, object_of(*prompt));
      atk_object_add_relationship(object_of(*prompt), ATK_RELATION_LABEL_FOR, object_of(element));
    }
  }
  model.listen([this](const Event& event) { on_event(event); });

  // The bridge comes after the first paint: a window that has the focus by
  // then (a window manager gives it at once) is told as activated, or a
  // running reader would never name it. A reader hears the window's events
  // once the registry has taken the window in: atk-bridge asks it to on
  // its first dispatch.
  // Keys for the window end GLib's turn: its display's connection, and the
  // input read from it already.
  loop_ = std::make_unique<GlibLoop>(
      [this] {
        if (!std::exchange(dispatched_, true)) await_registration();
      },
      GlibLoop::Input{model.input_fd(), [this] { return model.input_pending(); }});
  the_bridge = this;
  the_root = application_.get();
  install_util([] { return the_bridge ? the_root : nullptr; }, model.toolkit_version());
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    the_bridge = nullptr;
    throw tcl::Error("atk-bridge did not start");
  }
}

AtkBridge::~AtkBridge() {
  if (registration_) {
    dbus_pending_call_cancel(registration_);
    dbus_pending_call_unref(registration_);
  }
  // The bridge lets go of the objects while they can still answer.
  atk_bridge_adaptor_cleanup();
  the_bridge = nullptr;
  // Should anyone still hold an object, it answers nothing from now on.
  for (AtkObject* object : {application_.get(), frame_.get()}) reinterpret_cast<NodeObject*>(object)->node = nullptr;
  for (const ObjectRef& child : children_) reinterpret_cast<NodeObject*>(child.get())->node = nullptr;
}

// The registry answers its callers in turn, and atk-bridge and this share
// one connection to it (libatspi's). atk-bridge asks it to take the window
// in, and once it has, asks which events readers listen to; it hooks
// itself to ATK's signals only when that answer names a reader, and drops
// whatever is told before. So this asks twice, each question after the
// bridge's: once its registration is answered, once its question about
// readers is. The question is the bridge's own, which changes nothing.
void AtkBridge::await_registration() {
  DBusConnection* bus = atspi_get_a11y_bus();
  DBusMessage* question = bus ? dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                            "org.a11y.atspi.Registry", "GetRegisteredEvents")
                              : nullptr;
  if (question && dbus_connection_send_with_reply(bus, question, &registration_, -1) && registration_ &&
      dbus_pending_call_set_notify(registration_, on_registered, this, nullptr)) {
    dbus_message_unref(question);
    return;
  }
  if (question) dbus_message_unref(question);
  if (registration_) dbus_pending_call_unref(std::exchange(registration_, nullptr));
  answers_ = 1;
  on_registered(nullptr, this);  // nothing to wait for: tell it now
}

void AtkBridge::on_registered(DBusPendingCall* pending, void* self) {
  auto& bridge = *static_cast<AtkBridge*>(self);
  if (pending) {
    dbus_pending_call_unref(pending);
    bridge.registration_ = nullptr;
  }
  if (++bridge.answers_ < 2) {
    bridge.await_registration();
    return;
  }
  bridge.registered_ = true;
  guarded(
      [&] {
        if (!bridge.model.window_exists()) return 0;
        bridge.set_active(bridge.model.window_focused());
        if (const Element* focused = bridge.model.focused_element()) bridge.on_focus(*focused, true);
        return 0;
      },
      0);
}

AtkObject* AtkBridge::object_of(const Element& element) const {
  const int index = index_of(element);
  return index < 0 ? nullptr : children_[index].get();
}

void AtkBridge::press_later(const Element& button) {
  if (std::find(to_press_.begin(), to_press_.end(), &button) == to_press_.end()) to_press_.push_back(&button);
  press_.schedule();
}

int AtkBridge::index_of(const Element& element) const {
  const auto& elements = model.elements();
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (&elements[i] == &element) return static_cast<int>(i);
  return -1;
}

void AtkBridge::on_event(const Event& event) {
  std::visit(
      [this](const auto& told) {
        using Told = std::decay_t<decltype(told)>;
        if constexpr (std::is_same_v<Told, event::TextInserted>) {
          g_signal_emit_by_name(object_of(*told.element), "text-insert", told.at, told.length, told.text.c_str());
        } else if constexpr (std::is_same_v<Told, event::TextRemoved>) {
          g_signal_emit_by_name(object_of(*told.element), "text-remove", told.at, told.length, told.text.c_str());
        } else if constexpr (std::is_same_v<Told, event::CaretMoved>) {
          g_signal_emit_by_name(object_of(*told.element), "text-caret-moved", told.offset);
        } else if constexpr (std::is_same_v<Told, event::SelectionChanged>) {
          g_signal_emit_by_name(object_of(*told.element), "text-selection-changed");
        } else if constexpr (std::is_same_v<Told, event::FocusChanged>) {
          if (registered_) on_focus(*told.element, told.focused);
        } else if constexpr (std::is_same_v<Told, event::WindowFocusChanged>) {
          if (registered_) set_active(told.focused);
        } else if constexpr (std::is_same_v<Told, event::Announced>) {
          g_object_notify(G_OBJECT(object_of(*told.element)), "accessible-name");
          for (const Element& entry : model.elements())
            if (entry.role == Role::entry && model.result_of(entry) == told.element)
              g_object_notify(G_OBJECT(object_of(entry)), "accessible-description");
          say_on_focus(told.text);
        } else if constexpr (std::is_same_v<Told, event::Destroyed>) {
          atk_object_notify_state_change(object_of(*told.element), ATK_STATE_DEFUNCT, TRUE);
        } else if constexpr (std::is_same_v<Told, event::WindowDestroyed>) {
          active_ = false;
          atk_object_notify_state_change(frame_.get(), ATK_STATE_DEFUNCT, TRUE);
        }
      },
      event);
}

void AtkBridge::say_on_focus(const std::string& text) {
  const Element* focused = model.focused_element();
  if (!focused || focused->role != Role::button) return;
  if (std::find(to_say_.begin(), to_say_.end(), text) == to_say_.end()) to_say_.push_back(text);
  say_.schedule();
}

void AtkBridge::on_focus(const Element& element, bool focused) {
  // What the button said is no news once the focus has left it.
  if (!focused && &element == says_on_) {
    says_on_ = nullptr;
    says_.clear();
  }
  AtkObject* object = object_of(element);
  if (focused) {
    set_active(true);
    atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_focus_tracker_notify(object);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return;
  }
  atk_object_notify_state_change(object, ATK_STATE_FOCUSED, FALSE);
}

// A reader names the window when it becomes active: the activation first,
// then the state, which is the order Orca listens for.
void AtkBridge::set_active(bool now_active) {
  if (active_ == now_active) return;
  active_ = now_active;
  g_signal_emit_by_name(frame_.get(), now_active ? "activate" : "deactivate");
  atk_object_notify_state_change(frame_.get(), ATK_STATE_ACTIVE, now_active);
}

}  // namespace accessible::atk
