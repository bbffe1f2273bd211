// Component: where a widget is, for a reader's focus box and its clicks,
// and the focus, which only the entries and the button take.
#include "accessible/atk/node.hpp"

namespace accessible::atk {

namespace {

void component_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  *x = *y = *width = *height = -1;
  Node* node = node_of(component);
  if (!node) return;
  const Model& model = *model_of(component);
  const Element* element = node->kind == Kind::element ? node->element : nullptr;
  const std::optional<Box> box = model.screen_box(element);
  const std::optional<Box> window = model.screen_box(nullptr);
  if (!box || !window) return;
  *x = box->x;
  *y = box->y;
  if (coords != ATK_XY_SCREEN) {
    // A window's coordinates and its parent's are the same here: every
    // element is the frame's child.
    *x -= window->x;
    *y -= window->y;
  }
  *width = box->width;
  *height = box->height;
}

gboolean component_grab_focus(AtkComponent* component) {
  const Element* element = element_of(component);
  if (!element) return FALSE;
  return guarded([&] { return model_of(component)->focus(*element); }, false) ? TRUE : FALSE;
}

}  // namespace

void component_init(gpointer iface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(iface);
  component->get_extents = component_extents;
  component->grab_focus = component_grab_focus;
}

}  // namespace accessible::atk
