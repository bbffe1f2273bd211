// The module's AtkObject: name, description, children, states, read from
// the model when asked; and its GObject types, one per kind of element,
// each with the interfaces that kind answers. Roles are mapped here only.
#include "accessible/atk/bridge.hpp"
#include "accessible/atk/node.hpp"

#include <initializer_list>
#include <utility>

namespace accessible::atk {

Model* model_of(gpointer object) {
  Node* node = node_of(object);
  return node ? &node->bridge->model : nullptr;
}

const Element* element_of(gpointer object) {
  Node* node = node_of(object);
  if (!node || node->kind != Kind::element || !node->bridge->model.exists(*node->element)) return nullptr;
  return node->element;
}

const Element* element_of(gpointer object, Role role) {
  const Element* element = element_of(object);
  return element && element->role == role ? element : nullptr;
}

namespace {

// Whether the object's widget (or window) is still there to answer.
bool live(Node* node) {
  if (!node) return false;
  const Model& model = node->bridge->model;
  return node->kind == Kind::element ? model.exists(*node->element) : model.window_exists();
}

const gchar* object_name(AtkObject* object) {
  Node* node = node_of(object);
  if (!live(node)) return "";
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

// An entry is described by what its result says: Orca speaks a change of
// the focused object's description, not of a label elsewhere. The button
// by what its press did, while it has the focus.
const gchar* object_description(AtkObject* object) {
  if (const Element* button = element_of(object, Role::button)) {
    Node* node = node_of(object);
    node->description = node->bridge->description_of(*button);
    return node->description.c_str();
  }
  const Element* entry = element_of(object, Role::entry);
  if (!entry) return "";
  Node* node = node_of(object);
  const Model& model = node->bridge->model;
  node->description = guarded(
      [&] {
        const Element* result = model.result_of(*entry);
        return result ? model.announcement(*result) : std::string();
      },
      std::string());
  return node->description.c_str();
}

gint object_n_children(AtkObject* object) {
  Node* node = node_of(object);
  if (!live(node)) return 0;
  switch (node->kind) {
    case Kind::application: return 1;
    case Kind::frame: return static_cast<gint>(node->bridge->children().size());
    case Kind::element: return 0;
  }
  return 0;
}

AtkObject* object_ref_child(AtkObject* object, gint index) {
  Node* node = node_of(object);
  if (!live(node) || index < 0) return nullptr;
  AtkBridge& bridge = *node->bridge;
  AtkObject* child = nullptr;
  if (node->kind == Kind::application && index == 0) child = bridge.frame();
  if (node->kind == Kind::frame && index < static_cast<gint>(bridge.children().size()))
    child = bridge.children()[index].get();
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint object_index_in_parent(AtkObject* object) {
  Node* node = node_of(object);
  if (!node) return -1;
  switch (node->kind) {
    case Kind::application: return -1;
    case Kind::frame: return 0;
    case Kind::element: return node->bridge->index_of(*node->element);
  }
  return -1;
}

AtkStateSet* object_ref_state_set(AtkObject* object) {
  AtkStateSet* states = atk_state_set_new();
  Node* node = node_of(object);
  if (!live(node)) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE})
    atk_state_set_add_state(states, state);
  if (node->kind == Kind::application) return states;
  const Model& model = node->bridge->model;
  if (model.showing(node->element)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (node->kind == Kind::frame) {
    if (node->bridge->active()) atk_state_set_add_state(states, ATK_STATE_ACTIVE);
    return states;
  }
  const Element& element = *node->element;
  if (element.role == Role::entry) {
    for (AtkStateType state : {ATK_STATE_EDITABLE, ATK_STATE_SINGLE_LINE, ATK_STATE_FOCUSABLE})
      atk_state_set_add_state(states, state);
  }
  if (element.role == Role::button) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  if (guarded([&] { return model.focused(element); }, false)) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  return states;
}

// Every object names its toolkit, as GTK's do ("toolkit": "gtk"). Readers
// keep the attributes they are given, but ask again on every event for
// those of an object that has none (Orca 48 asks for the toolkit on each).
AtkAttributeSet* object_attributes(AtkObject*) {
  auto* toolkit = g_new0(AtkAttribute, 1);
  toolkit->name = g_strdup("toolkit");
  toolkit->value = g_strdup("Tk");
  return g_slist_prepend(nullptr, toolkit);
}

void object_class_init(gpointer klass, gpointer) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = object_name;
  atk->get_description = object_description;
  atk->get_n_children = object_n_children;
  atk->ref_child = object_ref_child;
  atk->get_index_in_parent = object_index_in_parent;
  atk->ref_state_set = object_ref_state_set;
  atk->get_attributes = object_attributes;
}

GType object_type() {
  static const GType type = g_type_register_static_simple(ATK_TYPE_OBJECT, "MilmmAtkNode", sizeof(AtkObjectClass),
                                                          object_class_init, sizeof(NodeObject), nullptr,
                                                          GTypeFlags(0));
  return type;
}

// A subtype of the object with the interfaces `interfaces`.
GType subtype(const char* name, std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces) {
  const GType type = g_type_register_static_simple(object_type(), name, sizeof(AtkObjectClass), nullptr,
                                                   sizeof(NodeObject), nullptr, GTypeFlags(0));
  for (const auto& [interface, init] : interfaces) {
    const GInterfaceInfo info = {init, nullptr, nullptr};
    g_type_add_interface_static(type, interface, &info);
  }
  return type;
}

// What each kind of object is to ATK: its type and its role.
struct Type {
  GType type;
  AtkRole role;
};

Type type_for(Kind kind, Role role) {
  static const GType application = subtype("MilmmAtkApplication", {});
  static const GType frame =
      subtype("MilmmAtkFrame", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_WINDOW, nullptr}});
  static const GType label =
      subtype("MilmmAtkLabel", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_TEXT, text_init}});
  static const GType entry =
      subtype("MilmmAtkEntry", {{ATK_TYPE_COMPONENT, component_init},
                                {ATK_TYPE_TEXT, text_init},
                                {ATK_TYPE_EDITABLE_TEXT, editable_text_init}});
  static const GType button =
      subtype("MilmmAtkButton", {{ATK_TYPE_COMPONENT, component_init}, {ATK_TYPE_ACTION, action_init}});
  if (kind == Kind::application) return {application, ATK_ROLE_APPLICATION};
  if (kind == Kind::frame) return {frame, ATK_ROLE_FRAME};
  switch (role) {
    case Role::entry: return {entry, ATK_ROLE_ENTRY};
    case Role::button: return {button, ATK_ROLE_PUSH_BUTTON};
    case Role::text:
    case Role::result: return {label, ATK_ROLE_LABEL};
  }
  return {label, ATK_ROLE_LABEL};
}

}  // namespace

ObjectRef make_object(Node& node, Role role) {
  const Type type = type_for(node.kind, role);
  auto* object = static_cast<AtkObject*>(g_object_new(type.type, nullptr));
  reinterpret_cast<NodeObject*>(object)->node = &node;
  atk_object_set_role(object, type.role);
  return ObjectRef(object);
}

}  // namespace accessible::atk
