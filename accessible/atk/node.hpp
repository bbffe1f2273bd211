// What every ATK object of the module stands for, and the pieces the files
// of the module share: one file per ATK interface (component.cpp, text.cpp,
// editable_text.cpp, action.cpp), the object itself and its types
// (object.cpp), the bridge that builds the tree and tells its events
// (bridge.cpp), GLib run from Tcl's loop (glib_loop.cpp) and ATK's
// toolkit-wide functions with its key listeners (util.cpp).
#pragma once

#include "accessible/model.hpp"

#include <atk/atk.h>

#include <memory>
#include <string>

namespace accessible::atk {

class AtkBridge;

// The application, its frame, or one element of the window.
enum class Kind { application, frame, element };

struct Node {
  AtkBridge* bridge;
  Kind kind;
  const Element* element;   // for Kind::element
  std::string name;         // the last name and description handed out;
  std::string description;  // ATK keeps the pointers until the next call
};

// The instance of every type of the module: an AtkObject and its node,
// which is nullptr once the bridge is gone.
struct NodeObject {
  AtkObject parent;
  Node* node;
};

inline Node* node_of(gpointer object) { return reinterpret_cast<NodeObject*>(object)->node; }

// The model of the object's bridge, or nullptr once the bridge is gone.
Model* model_of(gpointer object);
// The object's element while its widget exists (of role `role`, if given),
// else nullptr.
const Element* element_of(gpointer object);
const Element* element_of(gpointer object, Role role);

struct Unref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
using ObjectRef = std::unique_ptr<AtkObject, Unref>;

// An answer to ATK that must not throw through GLib's C frames: a Tcl error
// (a widget going as it is asked) gives `fallback`.
template <class Answer, class Value>
auto guarded(Answer answer, Value fallback) noexcept -> decltype(answer()) {
  try {
    return answer();
  } catch (...) {
    return fallback;
  }
}

// A new object of the type for `kind` and `role` (role only for elements),
// with ATK's role set, holding `node`.
ObjectRef make_object(Node& node, Role role);

// The interface tables, one per file.
void component_init(gpointer iface, gpointer);
void text_init(gpointer iface, gpointer);
void editable_text_init(gpointer iface, gpointer);
void action_init(gpointer iface, gpointer);

// The toolkit atk-bridge reports (Tk, of version `tk_version`), the root
// it starts from, and the key listeners it adds (util.cpp). Before
// atk_bridge_adaptor_init.
void install_util(AtkObject* (*root)(), const std::string& tk_version);
// Hands a key press or release to ATK's key listeners, as GTK does; true
// if one consumed it (a reader's own command), and then the window must
// not have it. The same event seen again is not told again.
bool tell_key_listeners(const Key& key);

}  // namespace accessible::atk
