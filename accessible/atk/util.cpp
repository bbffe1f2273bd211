// ATK's toolkit-wide functions, which atk-bridge calls: the root object,
// the toolkit's name and version, and the key event listeners through which
// a reader hears every key before the window does (Orca's own commands are
// keys it consumes).
#include "accessible/atk/node.hpp"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace accessible::atk {

namespace {

AtkObject* (*the_root)() = nullptr;
std::string the_version;

struct KeyListener {
  AtkKeySnoopFunc listener;
  gpointer data;
};
std::map<guint, KeyListener> key_listeners;
guint last_listener = 0;

guint add_key_listener(AtkKeySnoopFunc listener, gpointer data) {
  key_listeners[++last_listener] = {listener, data};
  return last_listener;
}

void remove_key_listener(guint id) { key_listeners.erase(id); }

// What GTK puts in an event's string: the character typed if it is a
// visible one (or with Control: the key's own character, "a" for ctrl+a),
// else the key's name ("BackSpace").
std::string key_string(const Key& key) {
  const gunichar character = key.text.empty() ? 0 : g_utf8_get_char(key.text.c_str());
  if (character && (g_unichar_isgraph(character) || (key.state & Key::control))) return key.text;
  return key.name();
}

}  // namespace

void install_util(AtkObject* (*root)(), const std::string& tk_version) {
  the_root = root;
  the_version = tk_version;
  static bool done = false;
  if (done) return;
  done = true;
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = []() -> AtkObject* { return the_root ? the_root() : nullptr; };
  util->get_toolkit_name = []() -> const gchar* { return "Tk"; };
  util->get_toolkit_version = []() -> const gchar* { return the_version.c_str(); };
  util->add_key_event_listener = add_key_listener;
  util->remove_key_event_listener = remove_key_listener;
}

bool tell_key_listeners(const Key& key) {
  // An input method's commit comes as a key of code 0: no key was pressed.
  if (key.keycode == 0 || key_listeners.empty()) return false;
  static Key last{};
  static bool last_consumed = false;
  if (key.press == last.press && key.serial == last.serial && key.time == last.time && key.keycode == last.keycode &&
      key.window == last.window)
    return last_consumed;
  std::string string = key_string(key);
  AtkKeyEventStruct event{};
  event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.state;
  event.keyval = static_cast<guint>(key.keysym);
  event.length = static_cast<gint>(string.size());
  event.string = string.data();
  event.keycode = static_cast<guint16>(key.keycode);
  event.timestamp = static_cast<guint32>(key.time);
  bool consumed = false;
  // A listener may add or remove listeners, itself included, as it is called:
  // walk the ids there were, and call each only if it is still there.
  std::vector<guint> ids;
  ids.reserve(key_listeners.size());
  for (const auto& entry : key_listeners) ids.push_back(entry.first);
  for (const guint id : ids) {
    const auto found = key_listeners.find(id);
    if (found == key_listeners.end()) continue;
    const KeyListener listener = found->second;
    consumed |= listener.listener(&event, listener.data) != 0;
  }
  last = key;
  last_consumed = consumed;
  return consumed;
}

}  // namespace accessible::atk
