// ATK's toolkit-wide functions, which atk-bridge calls: the root object,
// the toolkit's name and version, and the key event listeners through which
// a reader hears every key before the window does (Orca's own commands are
// keys it consumes).
#include "accessible/atk/node.hpp"

#include <X11/Xutil.h>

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
// visible one (or with Control), else the key's name ("BackSpace"). With
// Control it is the key's own character ("a" for ctrl+a), not the control
// character X makes of it, which a reader would not echo.
std::string key_string(const XKeyEvent& key, KeySym& keysym) {
  XKeyEvent copy = key;
  copy.state &= ~ControlMask;
  char latin1[16] = {};
  const int length = XLookupString(&copy, latin1, sizeof latin1 - 1, &keysym, nullptr);
  gunichar character = 0;
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) character = static_cast<gunichar>(keysym - 0x01000000);
  else if (length == 1) character = static_cast<unsigned char>(latin1[0]);
  if (character && (g_unichar_isgraph(character) || (key.state & ControlMask))) {
    char utf8[8] = {};
    g_unichar_to_utf8(character, utf8);
    return utf8;
  }
  const char* name = XKeysymToString(keysym);
  return name ? name : "";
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

bool tell_key_listeners(const XKeyEvent& key) {
  // An input method's commit comes as a key of code 0: no key was pressed.
  if (key.keycode == 0 || key_listeners.empty()) return false;
  static XKeyEvent last{};
  static bool last_consumed = false;
  if (key.type == last.type && key.serial == last.serial && key.time == last.time && key.keycode == last.keycode &&
      key.window == last.window)
    return last_consumed;
  KeySym keysym = NoSymbol;
  std::string string = key_string(key, keysym);
  AtkKeyEventStruct event{};
  event.type = key.type == KeyPress ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.state;
  event.keyval = static_cast<guint>(keysym);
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
