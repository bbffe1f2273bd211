// Action: the button's one action, a click.
#include "accessible/atk/node.hpp"

namespace accessible::atk {

namespace {

gboolean action_do(AtkAction* action, gint index) {
  const Element* button = element_of(action, Role::button);
  if (!button || index != 0) return FALSE;
  return guarded([&] { return model_of(action)->press(*button); }, false) ? TRUE : FALSE;
}

}  // namespace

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

}  // namespace accessible::atk
