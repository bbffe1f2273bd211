#include "accessible/atk/bridge.hpp"

#include <atk-bridge.h>
#include <tk.h>

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace accessible::atk {

namespace {

AtkBridge* the_bridge = nullptr;  // atk_get_root() has no argument
AtkObject* the_root = nullptr;

// The running Tk's version, not the one of the headers milmm was built with.
std::string tk_version(tcl::Interp& interp) {
  const char* version = Tcl_GetVar(interp.get(), "tk_patchLevel", TCL_GLOBAL_ONLY);
  return version ? version : "";
}

}  // namespace

AtkBridge::AtkBridge(tcl::Interp& interp, const std::vector<Element>& elements)
    : model(interp, elements),
      interp_(interp),
      check_active_([this] { check_active(); }),
      press_([this] {
        for (const Element* button : std::exchange(to_press_, {})) model.press(*button);
      }),
      announce_([this] { set_active(model.window_exists() && !interp_.call({"focus"}).utf8().empty()); }),
      keys_([](XEvent& event) {
        return (event.type == KeyPress || event.type == KeyRelease) && tell_key_listeners(event.xkey);
      }) {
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
  // running reader would never name it. The bridge drops events until the
  // registry has answered its registration and then sent the list of the
  // events readers listen to (two round trips, which the bridge's first
  // dispatches carry): told a moment after the first.
  // Keys for the window end GLib's turn: its X connection, and the events
  // Xlib has read from it already.
  Display* display = Tk_Display(Tk_MainWindow(interp.get()));
  loop_ = std::make_unique<GlibLoop>(
      [this] {
        if (!std::exchange(dispatched_, true)) announce_.start(200);
      },
      GlibLoop::Input{ConnectionNumber(display), [display] { return XQLength(display) > 0; }});
  the_bridge = this;
  the_root = application_.get();
  install_util([] { return the_bridge ? the_root : nullptr; }, tk_version(interp));
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    the_bridge = nullptr;
    throw tcl::Error("atk-bridge did not start");
  }
}

AtkBridge::~AtkBridge() {
  // The bridge lets go of the objects while they can still answer.
  atk_bridge_adaptor_cleanup();
  the_bridge = nullptr;
  // Should anyone still hold an object, it answers nothing from now on.
  for (AtkObject* object : {application_.get(), frame_.get()}) reinterpret_cast<NodeObject*>(object)->node = nullptr;
  for (const ObjectRef& child : children_) reinterpret_cast<NodeObject*>(child.get())->node = nullptr;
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
          on_focus(*told.element, told.focused);
        } else if constexpr (std::is_same_v<Told, event::Announced>) {
          g_object_notify(G_OBJECT(object_of(*told.element)), "accessible-name");
          for (const Element& entry : model.elements())
            if (entry.role == Role::entry && model.result_of(entry) == told.element)
              g_object_notify(G_OBJECT(object_of(entry)), "accessible-description");
        } else if constexpr (std::is_same_v<Told, event::Destroyed>) {
          atk_object_notify_state_change(object_of(*told.element), ATK_STATE_DEFUNCT, TRUE);
        } else if constexpr (std::is_same_v<Told, event::WindowDestroyed>) {
          active_ = false;
          check_active_.cancel();
          announce_.cancel();
          atk_object_notify_state_change(frame_.get(), ATK_STATE_DEFUNCT, TRUE);
        }
      },
      event);
}

void AtkBridge::on_focus(const Element& element, bool focused) {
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
  // Whether the focus left the window or only moved inside it is known
  // once Tk has handled the FocusIn that may follow.
  check_active_.schedule();
}

void AtkBridge::check_active() {
  if (model.window_exists()) set_active(!interp_.call({"focus"}).utf8().empty());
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
