// What only X has: keys as the display tells them, and the display's
// connection, for a bridge whose own loop must wake when input comes.
#include "accessible/characters.hpp"
#include "accessible/watch.hpp"

#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace accessible {

namespace {

// The key as X tells it. With Control the character is the key's own ("a"
// for ctrl+a), not the control character X makes of it.
Key key_of(const XKeyEvent& event) {
  Key key;
  key.press = event.type == KeyPress;
  key.keycode = event.keycode;
  key.state = event.state;
  key.time = event.time;
  key.serial = event.serial;
  key.window = event.window;
  XKeyEvent copy = event;
  copy.state &= ~ControlMask;
  char latin1[16] = {};
  KeySym keysym = NoSymbol;
  const int length = XLookupString(&copy, latin1, sizeof latin1 - 1, &keysym, nullptr);
  key.keysym = keysym;
  char32_t character = 0;
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) character = static_cast<char32_t>(keysym - 0x01000000);
  else if (length == 1) character = static_cast<unsigned char>(latin1[0]);
  if (character) key.text = utf8_of(std::u32string_view(&character, 1));
  return key;
}

}  // namespace

std::string Key::name() const {
  const char* name = XKeysymToString(keysym);
  return name ? name : "";
}

void Model::listen_keys(std::function<bool(const Key&)> listener) {
  keys_.reset();
  if (!listener) return;
  keys_ = std::make_unique<tcl::GenericHandler>([listener = std::move(listener)](XEvent& event) {
    return (event.type == KeyPress || event.type == KeyRelease) && listener(key_of(event.xkey));
  });
}

int Model::input_fd() const { return display_ ? ConnectionNumber(display_) : -1; }

bool Model::input_pending() const { return display_ && XQLength(display_) > 0; }

}  // namespace accessible
