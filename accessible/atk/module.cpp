// The window on AT-SPI, through ATK and atk-bridge: an application "milmm"
// holding one frame, named by the window's title, which holds every element
// in the window's order. Entries are editable texts labelled by their
// prompts; a result's change is told as a change of its name and text and,
// since Orca speaks changes of the focused object only, as a change of the
// description of the entry it follows. The button's one action is a click.
//
// Every answer is read from Tk when it is asked (accessible::Model); the
// objects here hold no copy of what the window shows, except each text as
// last told, to tell a change as what was removed and what was inserted.
//
// GLib's main context, where atk-bridge talks D-Bus, is run by Tcl's event
// loop: a Tcl event source prepares it, waits on its file descriptors
// through Tcl's file handlers and with its own time-out, and dispatches it
// when it is ready, so that nothing wakes while the window is idle.
#include "accessible/atk/module.hpp"
#include "accessible/model.hpp"

#include "conversion/conversion.hpp"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib.h>
#include <poll.h>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using accessible::Element;
using accessible::Model;
using accessible::Role;

class AtkBridge;

// What one ATK object stands for: the application, its frame, or one
// element of the window.
enum class Kind { application, frame, element };

struct Node {
  AtkBridge* bridge;
  Kind kind;
  const Element* element;  // for Kind::element
  bool gone = false;       // its widget is destroyed: answer nothing
  std::string name;        // the last name and description handed out; ATK
  std::string description; // keeps the pointers until the next call
  std::string told_text;   // the text as last told in a text event
};

// The instance of every type below: an AtkObject and its node.
struct NodeObject {
  AtkObject parent;
  Node* node;
};

Node* node_of(gpointer object) { return reinterpret_cast<NodeObject*>(object)->node; }

struct Unref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
using ObjectRef = std::unique_ptr<AtkObject, Unref>;

// Characters of UTF-8 text, and back: ATK counts characters, Tk's entry
// indices count UTF-16 units.
int length_of(const std::string& text) { return static_cast<int>(g_utf8_strlen(text.c_str(), -1)); }
int units_before(const std::string& text, int characters) {
  int units = 0;
  const char* p = text.c_str();
  for (int i = 0; i < characters && *p; ++i, p = g_utf8_next_char(p))
    units += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
  return units;
}
std::string substring(const std::string& text, int start, int end) {
  const int length = length_of(text);
  if (end < 0 || end > length) end = length;
  if (start < 0) start = 0;
  if (start >= end) return {};
  gchar* part = g_utf8_substring(text.c_str(), start, end);
  std::string result(part);
  g_free(part);
  return result;
}

// An answer to ATK that must not throw through GLib's C frames: a Tcl error
// (a widget going as it is asked) gives `fallback`.
template <class Answer, class Value>
auto guarded(Answer answer, Value fallback) noexcept -> decltype(answer()) {
  try {
    return answer();
  } catch (const std::exception&) {
    return fallback;
  }
}

class AtkBridge final : public accessible::Bridge {
 public:
  AtkBridge(tcl::Interp& interp, const std::vector<Element>& elements);
  ~AtkBridge() override;

  void text_changed(const std::string& path) override;

  tcl::Interp& interp;
  Model model;
  std::vector<std::unique_ptr<Node>> nodes;  // application, frame, then the elements
  ObjectRef application;
  ObjectRef frame;
  std::vector<ObjectRef> children;  // in the order of model.elements()
  bool active = false;              // the frame has the keyboard focus

  AtkObject* object_of(const Element& element) const;
  int index_of(const Element& element) const;
  void on_focus(const Element& element, bool focused);
  void on_caret(const Element& element);
  void on_gone(const Element& element);
  void on_window_gone();
  void set_active(bool now_active);
  void tell_text(AtkObject* object, Node& node, const std::string& text);
  std::string description(const Element& element) const;

 private:
  static void check_active(ClientData bridge);
  bool active_check_pending_ = false;
  static void tell_entries(ClientData bridge);
  bool entries_pending_ = false;

  // GLib's default main context, run from Tcl's event loop.
  static void setup(ClientData bridge, int flags);
  static void check(ClientData bridge, int flags);
  static int dispatch(Tcl_Event* event, int flags);
  static void announce(ClientData bridge);
  static void on_file(ClientData, int) {}  // waking Tcl is all it is for
  void watch_files();
  void unwatch_files();
  GMainContext* context_ = g_main_context_default();
  std::vector<GPollFD> fds_;
  std::map<int, int> watched_;  // file descriptor -> Tcl mask
  gint priority_ = 0;
  bool prepared_ = false;
  bool dispatch_queued_ = false;
  bool announce_pending_ = false;  // the window's activation not told yet
  Tcl_TimerToken announce_timer_ = nullptr;
  bool acquired_ = false;
};

AtkBridge* the_bridge = nullptr;  // atk_get_root() has no argument

// --- The types -------------------------------------------------------

const gchar* node_name(AtkObject* object) {
  Node* node = node_of(object);
  if (!node || node->gone) return "";
  const Model& model = node->bridge->model;
  node->name = guarded(
      [&] {
        switch (node->kind) {
          case Kind::application: return std::string("milmm");
          case Kind::frame: return model.title();
          case Kind::element: return model.name(*node->element);
        }
        return std::string();
      },
      std::string());
  return node->name.c_str();
}

const gchar* node_description(AtkObject* object) {
  Node* node = node_of(object);
  if (!node || node->gone || node->kind != Kind::element) return "";
  node->description = guarded([&] { return node->bridge->description(*node->element); }, std::string());
  return node->description.c_str();
}

gint node_n_children(AtkObject* object) {
  Node* node = node_of(object);
  if (!node || node->gone) return 0;
  switch (node->kind) {
    case Kind::application: return 1;
    case Kind::frame: return static_cast<gint>(node->bridge->children.size());
    case Kind::element: return 0;
  }
  return 0;
}

AtkObject* node_ref_child(AtkObject* object, gint index) {
  Node* node = node_of(object);
  if (!node || node->gone || index < 0) return nullptr;
  AtkBridge& bridge = *node->bridge;
  AtkObject* child = nullptr;
  if (node->kind == Kind::application && index == 0) child = bridge.frame.get();
  if (node->kind == Kind::frame && index < static_cast<gint>(bridge.children.size()))
    child = bridge.children[index].get();
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint node_index_in_parent(AtkObject* object) {
  Node* node = node_of(object);
  if (!node) return -1;
  switch (node->kind) {
    case Kind::application: return -1;
    case Kind::frame: return 0;
    case Kind::element: return node->bridge->index_of(*node->element);
  }
  return -1;
}

AtkStateSet* node_ref_state_set(AtkObject* object) {
  AtkStateSet* states = atk_state_set_new();
  Node* node = node_of(object);
  if (!node || node->gone) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  AtkBridge& bridge = *node->bridge;
  for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE})
    atk_state_set_add_state(states, state);
  if (node->kind == Kind::application) return states;
  Tk_Window window = node->kind == Kind::frame ? Tk_MainWindow(bridge.interp.get())
                                               : bridge.model.tk_window(*node->element);
  if (window && Tk_IsMapped(window)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (node->kind == Kind::frame) {
    if (bridge.active) atk_state_set_add_state(states, ATK_STATE_ACTIVE);
    return states;
  }
  const Element& element = *node->element;
  if (element.role == Role::entry) {
    for (AtkStateType state : {ATK_STATE_EDITABLE, ATK_STATE_SINGLE_LINE, ATK_STATE_FOCUSABLE})
      atk_state_set_add_state(states, state);
  }
  if (element.role == Role::button) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  if (guarded([&] { return bridge.model.focused(element); }, false))
    atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  return states;
}

void node_class_init(gpointer klass, gpointer) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = node_name;
  atk->get_description = node_description;
  atk->get_n_children = node_n_children;
  atk->ref_child = node_ref_child;
  atk->get_index_in_parent = node_index_in_parent;
  atk->ref_state_set = node_ref_state_set;
}

// Component: where the widget is, for a reader's focus box and its clicks.
void component_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                       AtkCoordType coords) {
  *x = *y = *width = *height = -1;
  Node* node = node_of(component);
  if (!node || node->gone) return;
  AtkBridge& bridge = *node->bridge;
  Tk_Window top = Tk_MainWindow(bridge.interp.get());
  Tk_Window window = node->kind == Kind::element ? bridge.model.tk_window(*node->element) : top;
  if (!window || !top) return;
  Tk_GetRootCoords(window, x, y);
  if (coords != ATK_XY_SCREEN) {
    // The window's and its parent's coordinates are the same here: every
    // element is the frame's child.
    int top_x = 0, top_y = 0;
    Tk_GetRootCoords(top, &top_x, &top_y);
    *x -= top_x;
    *y -= top_y;
  }
  *width = Tk_Width(window);
  *height = Tk_Height(window);
}

gboolean component_grab_focus(AtkComponent* component) {
  Node* node = node_of(component);
  if (!node || node->gone || node->kind != Kind::element) return FALSE;
  return guarded([&] {
    node->bridge->interp.call({"focus", node->element->path});
    return TRUE;
  }, FALSE);
}

void component_init(gpointer iface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(iface);
  component->get_extents = component_extents;
  component->grab_focus = component_grab_focus;
}

// Text, in characters.
std::string text_of(gpointer object) {
  Node* node = node_of(object);
  if (!node || node->gone || node->kind != Kind::element) return {};
  return guarded([&] { return node->bridge->model.text(*node->element); }, std::string());
}

gchar* text_get_text(AtkText* text, gint start, gint end) {
  return g_strdup(substring(text_of(text), start, end).c_str());
}

gint text_character_count(AtkText* text) { return length_of(text_of(text)); }

gint text_caret_offset(AtkText* text) {
  Node* node = node_of(text);
  if (!node || node->gone || node->kind != Kind::element) return 0;
  return guarded([&] { return node->bridge->model.caret(*node->element); }, 0);
}

gboolean text_set_caret_offset(AtkText* text, gint offset) {
  Node* node = node_of(text);
  if (!node || node->gone || node->element->role != Role::entry) return FALSE;
  return guarded([&] {
    const int units = units_before(text_of(text), offset);
    node->bridge->interp.call({node->element->path, "icursor", units});
    return TRUE;
  }, FALSE);
}

gunichar text_character_at(AtkText* text, gint offset) {
  const std::string part = substring(text_of(text), offset, offset + 1);
  return part.empty() ? 0 : g_utf8_get_char(part.c_str());
}

// Each text is one line: every unit longer than a character is all of it.
gchar* text_piece(AtkText* text, gint offset, bool character, gint* start, gint* end) {
  const std::string all = text_of(text);
  const int length = length_of(all);
  if (!character) {
    *start = 0;
    *end = length;
    return g_strdup(all.c_str());
  }
  if (offset < 0 || offset >= length) {
    *start = *end = offset < 0 ? 0 : length;
    return g_strdup("");
  }
  *start = offset;
  *end = offset + 1;
  return g_strdup(substring(all, offset, offset + 1).c_str());
}

gchar* text_at_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return text_piece(text, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, start, end);
}

gchar* text_string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity,
                             gint* start, gint* end) {
  return text_piece(text, offset, granularity == ATK_TEXT_GRANULARITY_CHAR, start, end);
}

void text_init(gpointer iface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = text_get_text;
  text->get_character_count = text_character_count;
  text->get_caret_offset = text_caret_offset;
  text->set_caret_offset = text_set_caret_offset;
  text->get_character_at_offset = text_character_at;
  text->get_text_at_offset = text_at_offset;
  text->get_string_at_offset = text_string_at_offset;
}

// Editable text: the entry's own insert and delete, at Tk's indices.
void edit(AtkEditableText* text, gint start, gint end, const gchar* insert) {
  Node* node = node_of(text);
  if (!node || node->gone || node->element->role != Role::entry) return;
  guarded([&] {
    const std::string current = text_of(text);
    const std::string& path = node->element->path;
    // A negative end is the text's end, as ATK's callers pass it.
    if (end < 0) end = length_of(current);
    const int from = units_before(current, start);
    if (end != start) node->bridge->interp.call({path, "delete", from, units_before(current, end)});
    if (insert) node->bridge->interp.call({path, "insert", from, tcl::Obj(insert)});
    return true;
  }, false);
}

void editable_set_contents(AtkEditableText* text, const gchar* string) {
  edit(text, 0, length_of(text_of(text)), string);
}

void editable_insert(AtkEditableText* text, const gchar* string, gint length, gint* position) {
  const std::string inserted = length < 0 ? std::string(string) : std::string(string, length);
  edit(text, *position, *position, inserted.c_str());
  *position += length_of(inserted);
}

void editable_delete(AtkEditableText* text, gint start, gint end) { edit(text, start, end, nullptr); }

void editable_init(gpointer iface, gpointer) {
  auto* editable = static_cast<AtkEditableTextIface*>(iface);
  editable->set_text_contents = editable_set_contents;
  editable->insert_text = editable_insert;
  editable->delete_text = editable_delete;
}

// Action: the button's click.
gboolean action_do(AtkAction* action, gint index) {
  Node* node = node_of(action);
  if (!node || node->gone || index != 0) return FALSE;
  return guarded([&] {
    node->bridge->model.press(*node->element);
    return TRUE;
  }, FALSE);
}

void action_init(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->do_action = action_do;
  action->get_n_actions = [](AtkAction*) -> gint { return 1; };
  action->get_name = [](AtkAction*, gint index) -> const gchar* { return index == 0 ? "click" : nullptr; };
  action->get_description = [](AtkAction*, gint index) -> const gchar* {
    return index == 0 ? "Clicks the button" : nullptr;
  };
  action->get_keybinding = [](AtkAction*, gint) -> const gchar* { return nullptr; };
}

GType node_type() {
  static const GType type =
      g_type_register_static_simple(ATK_TYPE_OBJECT, "MilmmAtkNode", sizeof(AtkObjectClass),
                                    node_class_init, sizeof(NodeObject), nullptr, GTypeFlags(0));
  return type;
}

// A subtype of the node with the interfaces `interfaces`.
GType node_subtype(const char* name, std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces) {
  const GType type = g_type_register_static_simple(node_type(), name, sizeof(AtkObjectClass), nullptr,
                                                   sizeof(NodeObject), nullptr, GTypeFlags(0));
  for (const auto& [interface, init] : interfaces) {
    const GInterfaceInfo info = {init, nullptr, nullptr};
    g_type_add_interface_static(type, interface, &info);
  }
  return type;
}

GType type_for(Kind kind, Role role) {
  static const GType application = node_subtype("MilmmAtkApplication", {});
  static const GType frame =
      node_subtype("MilmmAtkFrame", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_WINDOW, nullptr}});
  static const GType label =
      node_subtype("MilmmAtkLabel", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_TEXT, text_init}});
  static const GType entry =
      node_subtype("MilmmAtkEntry", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_TEXT, text_init},
                                     {ATK_TYPE_EDITABLE_TEXT, editable_init}});
  static const GType button =
      node_subtype("MilmmAtkButton", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_ACTION, action_init}});
  if (kind == Kind::application) return application;
  if (kind == Kind::frame) return frame;
  switch (role) {
    case Role::entry: return entry;
    case Role::button: return button;
    case Role::text:
    case Role::result: return label;
  }
  return label;
}

AtkRole atk_role_for(const Element& element) {
  switch (element.role) {
    case Role::entry: return ATK_ROLE_ENTRY;
    case Role::button: return ATK_ROLE_PUSH_BUTTON;
    case Role::text:
    case Role::result: return ATK_ROLE_LABEL;
  }
  return ATK_ROLE_LABEL;
}

// The toolkit atk-bridge reports, and the root it starts from.
void install_util() {
  static bool done = false;
  if (done) return;
  done = true;
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = []() -> AtkObject* { return the_bridge ? the_bridge->application.get() : nullptr; };
  util->get_toolkit_name = []() -> const gchar* { return "Tk"; };
  util->get_toolkit_version = []() -> const gchar* { return TK_PATCH_LEVEL; };
}

// --- The bridge ------------------------------------------------------

AtkBridge::AtkBridge(tcl::Interp& interp_, const std::vector<Element>& elements)
    : interp(interp_), model(interp_, elements) {
  auto make = [this](Kind kind, const Element* element, AtkRole role) {
    nodes.push_back(std::make_unique<Node>(Node{this, kind, element, false, {}, {}, {}}));
    auto* object = static_cast<AtkObject*>(
        g_object_new(type_for(kind, element ? element->role : Role::text), nullptr));
    reinterpret_cast<NodeObject*>(object)->node = nodes.back().get();
    atk_object_set_role(object, role);
    return ObjectRef(object);
  };
  application = make(Kind::application, nullptr, ATK_ROLE_APPLICATION);
  frame = make(Kind::frame, nullptr, ATK_ROLE_FRAME);
  atk_object_set_parent(frame.get(), application.get());
  for (const Element& element : model.elements()) {
    children.push_back(make(Kind::element, &element, atk_role_for(element)));
    atk_object_set_parent(children.back().get(), frame.get());
    nodes.back()->told_text = model.text(element);
  }
  for (const Element& element : model.elements()) {
    if (element.role != Role::entry) continue;
    if (const Element* prompt = model.find(element.label)) {
      atk_object_add_relationship(object_of(element), ATK_RELATION_LABELLED_BY, object_of(*prompt));
      atk_object_add_relationship(object_of(*prompt), ATK_RELATION_LABEL_FOR, object_of(element));
    }
  }

  model.listen({
      [this](const Element& element, bool focused) { on_focus(element, focused); },
      [this](const Element& element) { on_caret(element); },
      [this](const Element& element) { on_gone(element); },
      [this] { on_window_gone(); },
  });

  acquired_ = g_main_context_acquire(context_);
  Tcl_CreateEventSource(setup, check, this);
  install_util();
  the_bridge = this;
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    the_bridge = nullptr;
    Tcl_DeleteEventSource(setup, check, this);
    if (acquired_) g_main_context_release(context_);
    throw tcl::Error("atk-bridge did not start");
  }
  // The bridge comes after the first paint: a window that has the focus by
  // then (a window manager gives it at once) is told as activated, or a
  // running reader would never name it. The bridge drops events until the
  // registry has answered its registration and then sent the list of the
  // events readers listen to (two round trips, which the bridge's first
  // dispatches carry): told a moment after the first.
  announce_pending_ = true;
}

AtkBridge::~AtkBridge() {
  // The bridge lets go of the objects while they can still answer.
  atk_bridge_adaptor_cleanup();
  the_bridge = nullptr;
  if (active_check_pending_) Tcl_CancelIdleCall(check_active, this);
  if (entries_pending_) Tcl_CancelIdleCall(tell_entries, this);
  if (announce_timer_) Tcl_DeleteTimerHandler(announce_timer_);
  Tcl_DeleteEventSource(setup, check, this);
  unwatch_files();
  // A dispatch still queued finds no source to run: Tcl drops it below.
  Tcl_DeleteEvents([](Tcl_Event* event, ClientData bridge) {
    return event->proc == dispatch && *reinterpret_cast<AtkBridge**>(event + 1) == bridge ? 1 : 0;
  }, this);
  if (acquired_) g_main_context_release(context_);
  // Should anyone still hold an object, it answers nothing from now on.
  auto detach = [](const ObjectRef& object) { reinterpret_cast<NodeObject*>(object.get())->node = nullptr; };
  detach(application);
  detach(frame);
  for (const ObjectRef& child : children) detach(child);
}

AtkObject* AtkBridge::object_of(const Element& element) const {
  const int index = index_of(element);
  return index < 0 ? nullptr : children[index].get();
}

int AtkBridge::index_of(const Element& element) const {
  const auto& elements = model.elements();
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (&elements[i] == &element) return static_cast<int>(i);
  return -1;
}

std::string AtkBridge::description(const Element& element) const {
  // An entry is described by the result it gives, with its unit: what a
  // reader says as the user types.
  if (element.role != Role::entry) return {};
  const Element* result = model.find(element.result);
  if (!result) return {};
  const std::string value = model.text(*result);
  const Element* unit = model.find(result->label);
  if (!unit || value == conversion::PLACEHOLDER) return value;
  return value + " " + model.text(*unit);
}


void AtkBridge::text_changed(const std::string& path) {
  // Called from the window's own handlers: nothing may be thrown back.
  try {
    const Element* element = model.find(path);
    if (!element) return;
    AtkObject* object = object_of(*element);
    Node& node = *node_of(object);
    if (node.gone) return;
    if (element->role == Role::entry) {
      // A write to the entry's variable reaches the entry after the
      // window's own trace has run: its text is read once both are done.
      if (!entries_pending_) Tcl_DoWhenIdle(tell_entries, this);
      entries_pending_ = true;
      return;
    }
    tell_text(object, node, model.text(*element));
    if (element->role != Role::result) return;
    g_object_notify(G_OBJECT(object), "accessible-name");
    for (const Element& entry : model.elements())
      if (entry.role == Role::entry && entry.result == path)
        g_object_notify(G_OBJECT(object_of(entry)), "accessible-description");
  } catch (const std::exception&) {
    // The widget went as it was read: nothing left to tell.
  }
}

// Tells a change of text as the characters removed and those inserted in
// their place, between the parts that stayed.
void AtkBridge::tell_text(AtkObject* object, Node& node, const std::string& text) {
  const std::string old = std::exchange(node.told_text, text);
  if (old == text) return;
  glong old_length = 0, new_length = 0;
  std::unique_ptr<gunichar, decltype(&g_free)> was(g_utf8_to_ucs4_fast(old.c_str(), -1, &old_length), g_free);
  std::unique_ptr<gunichar, decltype(&g_free)> now(g_utf8_to_ucs4_fast(text.c_str(), -1, &new_length), g_free);
  glong prefix = 0;
  while (prefix < old_length && prefix < new_length && was.get()[prefix] == now.get()[prefix]) ++prefix;
  glong suffix = 0;
  while (suffix < old_length - prefix && suffix < new_length - prefix &&
         was.get()[old_length - 1 - suffix] == now.get()[new_length - 1 - suffix])
    ++suffix;
  const gint at = static_cast<gint>(prefix);
  const gint removed = static_cast<gint>(old_length - prefix - suffix);
  const gint inserted = static_cast<gint>(new_length - prefix - suffix);
  if (removed > 0)
    g_signal_emit_by_name(object, "text-remove", at, removed, substring(old, at, at + removed).c_str());
  if (inserted > 0)
    g_signal_emit_by_name(object, "text-insert", at, inserted, substring(text, at, at + inserted).c_str());
}

void AtkBridge::tell_entries(ClientData data) {
  auto* bridge = static_cast<AtkBridge*>(data);
  bridge->entries_pending_ = false;
  for (const Element& element : bridge->model.elements()) {
    if (element.role != Role::entry) continue;
    AtkObject* object = bridge->object_of(element);
    Node& node = *node_of(object);
    if (!node.gone) {
      const std::string text = guarded([&] { return bridge->model.text(element); }, node.told_text);
      bridge->tell_text(object, node, text);
    }
  }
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
  if (!active_check_pending_) {
    active_check_pending_ = true;
    Tcl_DoWhenIdle(check_active, this);
  }
}

void AtkBridge::check_active(ClientData data) {
  auto* bridge = static_cast<AtkBridge*>(data);
  bridge->active_check_pending_ = false;
  try {
    if (!bridge->nodes[1]->gone) bridge->set_active(!bridge->interp.call({"focus"}).utf8().empty());
  } catch (const std::exception&) {
    // The window is going.
  }
}

// A reader names the window when it becomes active: the activation first,
// then the state, which is the order Orca listens for.
void AtkBridge::set_active(bool now_active) {
  if (active == now_active) return;
  active = now_active;
  g_signal_emit_by_name(frame.get(), now_active ? "activate" : "deactivate");
  atk_object_notify_state_change(frame.get(), ATK_STATE_ACTIVE, now_active);
}

void AtkBridge::on_caret(const Element& element) {
  AtkObject* object = object_of(element);
  g_signal_emit_by_name(object, "text-caret-moved", text_caret_offset(ATK_TEXT(object)));
}

void AtkBridge::on_gone(const Element& element) {
  AtkObject* object = object_of(element);
  node_of(object)->gone = true;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

void AtkBridge::on_window_gone() {
  active = false;
  nodes[1]->gone = true;
  atk_object_notify_state_change(frame.get(), ATK_STATE_DEFUNCT, TRUE);
}

// --- GLib's main context inside Tcl's event loop ----------------------

struct DispatchEvent {
  Tcl_Event header;
  AtkBridge* bridge;
};

void AtkBridge::setup(ClientData data, int flags) {
  auto* self = static_cast<AtkBridge*>(data);
  if (!(flags & TCL_FILE_EVENTS)) return;
  Tcl_Time at_once = {0, 0};
  if (self->dispatch_queued_) {
    Tcl_SetMaxBlockTime(&at_once);
    return;
  }
  const bool ready = g_main_context_prepare(self->context_, &self->priority_);
  gint timeout = -1;
  int count = 0;
  while ((count = g_main_context_query(self->context_, self->priority_, &timeout, self->fds_.data(),
                                       static_cast<gint>(self->fds_.size()))) >
         static_cast<int>(self->fds_.size()))
    self->fds_.resize(count);
  self->fds_.resize(count);
  self->prepared_ = true;
  self->watch_files();
  if (ready) timeout = 0;
  if (timeout >= 0) {
    Tcl_Time wait = {timeout / 1000, (timeout % 1000) * 1000};
    Tcl_SetMaxBlockTime(&wait);
  }
}

void AtkBridge::check(ClientData data, int) {
  auto* self = static_cast<AtkBridge*>(data);
  if (!self->prepared_) return;
  self->prepared_ = false;
  // Tcl has waited already: this only reads which descriptors are ready.
  for (GPollFD& fd : self->fds_) fd.revents = 0;
  if (!self->fds_.empty()) g_poll(self->fds_.data(), static_cast<guint>(self->fds_.size()), 0);
  if (!g_main_context_check(self->context_, self->priority_, self->fds_.data(),
                            static_cast<gint>(self->fds_.size())))
    return;
  auto* event = reinterpret_cast<DispatchEvent*>(Tcl_Alloc(sizeof(DispatchEvent)));
  event->header.proc = dispatch;
  event->bridge = self;
  self->dispatch_queued_ = true;
  Tcl_QueueEvent(&event->header, TCL_QUEUE_TAIL);
}

int AtkBridge::dispatch(Tcl_Event* event, int flags) {
  if (!(flags & TCL_FILE_EVENTS)) return 0;  // not in an `update idletasks`
  AtkBridge* self = reinterpret_cast<DispatchEvent*>(event)->bridge;
  self->dispatch_queued_ = false;
  g_main_context_dispatch(self->context_);
  if (self->announce_pending_) {
    self->announce_pending_ = false;
    self->announce_timer_ = Tcl_CreateTimerHandler(200, announce, self);
  }
  return 1;
}

void AtkBridge::announce(ClientData data) {
  auto* bridge = static_cast<AtkBridge*>(data);
  bridge->announce_timer_ = nullptr;
  try {
    bridge->set_active(!bridge->interp.call({"focus"}).utf8().empty());
  } catch (const std::exception&) {
    // The window is going.
  }
}

void AtkBridge::watch_files() {
  std::map<int, int> wanted;
  for (const GPollFD& fd : fds_) {
    int mask = 0;
    if (fd.events & (G_IO_IN | G_IO_HUP)) mask |= TCL_READABLE;
    if (fd.events & G_IO_OUT) mask |= TCL_WRITABLE;
    if (fd.events & (G_IO_PRI | G_IO_ERR)) mask |= TCL_EXCEPTION;
    wanted[fd.fd] |= mask;
  }
  for (const auto& [fd, mask] : watched_)
    if (!wanted.count(fd)) Tcl_DeleteFileHandler(fd);
  for (const auto& [fd, mask] : wanted) {
    auto known = watched_.find(fd);
    if (known == watched_.end() || known->second != mask) Tcl_CreateFileHandler(fd, mask, on_file, nullptr);
  }
  watched_ = std::move(wanted);
}

void AtkBridge::unwatch_files() {
  for (const auto& [fd, mask] : watched_) Tcl_DeleteFileHandler(fd);
  watched_.clear();
}

}  // namespace

extern "C" void milmm_atk_connect(tcl::Interp& interp, const std::vector<Element>& elements,
                                  std::unique_ptr<accessible::Bridge>& bridge) {
  try {
    bridge = std::make_unique<AtkBridge>(interp, elements);
  } catch (const std::exception&) {
    bridge.reset();  // the window goes on without a reader
  }
}
