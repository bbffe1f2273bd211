#include "accessible/model.hpp"

#include <climits>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

namespace accessible {

struct Model::Watch {
  const Element* element;
  Tk_Window window;  // nullptr once the widget is gone
  std::unique_ptr<tcl::EventHandler> handler;
  // What was last told: an entry's and a result's text, an entry's caret
  // and selection, a result's announcement.
  std::u32string text;
  int caret = 0;
  Range selection;
  std::string announcement;
};

namespace {

constexpr unsigned long WATCHED = FocusChangeMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask;

bool is_high_surrogate(Tcl_UniChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(Tcl_UniChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code points of standard UTF-8 (as tcl::Obj::utf8 gives it), and back.
std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    char32_t c = extra ? byte & (0x3F >> extra) : byte;
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

std::string utf8_of(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool has_text_told(Role role) { return role == Role::entry || role == Role::result; }

}  // namespace

int characters_in(const tcl::Obj& text, int units) {
  int length = 0;
  const Tcl_UniChar* chars = Tcl_GetUnicodeFromObj(text.get(), &length);
  if (units > length) units = length;
  int characters = 0;
  for (int i = 0; i < units; ++i) {
    // A pair counts once; a lone surrogate is a character of its own.
    if (is_high_surrogate(chars[i]) && i + 1 < units && is_low_surrogate(chars[i + 1])) ++i;
    ++characters;
  }
  return characters;
}

int units_in(const tcl::Obj& text, int characters) {
  int length = 0;
  const Tcl_UniChar* chars = Tcl_GetUnicodeFromObj(text.get(), &length);
  int units = 0;
  for (int c = 0; c < characters && units < length; ++c)
    units += is_high_surrogate(chars[units]) && units + 1 < length && is_low_surrogate(chars[units + 1]) ? 2 : 1;
  return units;
}

Model::Model(tcl::Interp& interp, std::vector<Element> elements)
    : interp_(interp),
      elements_(std::move(elements)),
      root_(Tk_MainWindow(interp.get())),
      look_later_([this] { look(); }),
      destroy_handler_([this](XEvent& event) { return on_any_event(event); }) {
  for (const Element& element : elements_) {
    Tk_Window window = Tk_NameToWindow(interp_.get(), element.path.c_str(), root_);
    if (!window) throw tcl::Error("no widget " + element.path);
    auto watch = std::make_unique<Watch>(Watch{&element, window, nullptr, {}, 0, {}, {}});
    Watch* self = watch.get();
    watch->handler = std::make_unique<tcl::EventHandler>(window, WATCHED, [this, self](XEvent& event) {
      on_event(*self, event);
    });
    watches_.push_back(std::move(watch));
  }
  // What there is to begin with is not a change.
  for (const auto& watch : watches_) {
    const Element& element = *watch->element;
    if (has_text_told(element.role)) watch->text = code_points(text(element));
    if (element.role == Role::entry) {
      watch->caret = caret(element);
      watch->selection = selection(element);
    }
    if (element.role == Role::result) watch->announcement = announcement(element);
  }
}

Model::~Model() = default;

void Model::listen(Listener listener) {
  listen([listener = std::move(listener)](const Event& event) {
    if (auto* focus = std::get_if<event::FocusChanged>(&event); focus && listener.focus_changed)
      listener.focus_changed(*focus->element, focus->focused);
    if (auto* caret = std::get_if<event::CaretMoved>(&event); caret && listener.caret_moved)
      listener.caret_moved(*caret->element);
    if (auto* gone = std::get_if<event::Destroyed>(&event); gone && listener.destroyed)
      listener.destroyed(*gone->element);
    if (std::holds_alternative<event::WindowDestroyed>(event) && listener.window_destroyed)
      listener.window_destroyed();
  });
}

void Model::changed(const std::string& path) {
  if (find(path)) look_later_.schedule();
}

const Element* Model::find(const std::string& path) const {
  for (const Element& element : elements_)
    if (element.path == path) return &element;
  return nullptr;
}

Model::Watch* Model::watch_of(const Element& element) const {
  for (const auto& watch : watches_)
    if (watch->element == &element) return watch.get();
  return nullptr;
}

Tk_Window Model::tk_window(const Element& element) const {
  const Watch* watch = watch_of(element);
  return watch ? watch->window : nullptr;
}

// --- Reads ---------------------------------------------------------------

std::string Model::title() const {
  return window_exists() ? interp_.call({"wm", "title", "."}).utf8() : std::string();
}

std::string Model::name(const Element& element) const {
  if (element.role == Role::entry) {
    const Element* prompt = find(element.prompt);
    return prompt ? text(*prompt) : std::string();
  }
  return text(element);
}

std::string Model::text(const Element& element) const {
  if (!exists(element)) return {};
  if (element.role == Role::entry) return interp_.call({element.path, "get"}).utf8();
  return interp_.call({element.path, "cget", "-text"}).utf8();
}

std::string Model::announcement(const Element& element) const {
  std::string value = text(element);
  if (element.role != Role::result) return value;
  if (value == element.placeholder && !element.placeholder_spoken.empty()) return element.placeholder_spoken;
  const Element* unit = find(element.unit);
  return unit ? value + " " + text(*unit) : value;
}

int Model::length(const Element& element) const { return static_cast<int>(code_points(text(element)).size()); }

int Model::caret(const Element& element) const {
  if (element.role != Role::entry || !exists(element)) return 0;
  const tcl::Obj text = interp_.call({element.path, "get"});
  const std::string insert = interp_.call({element.path, "index", "insert"}).utf8();
  return characters_in(text, std::stoi(insert));
}

Range Model::selection(const Element& element) const {
  if (element.role != Role::entry || !exists(element)) return {};
  if (interp_.call({element.path, "selection", "present"}).utf8() != "1") return {};
  const tcl::Obj text = interp_.call({element.path, "get"});
  const int first = std::stoi(interp_.call({element.path, "index", "sel.first"}).utf8());
  const int last = std::stoi(interp_.call({element.path, "index", "sel.last"}).utf8());
  return {characters_in(text, first), characters_in(text, last)};
}

bool Model::focused(const Element& element) const {
  return exists(element) && interp_.call({"focus"}).utf8() == element.path;
}

bool Model::showing(const Element* element) const {
  Tk_Window window = element ? tk_window(*element) : root_;
  return window && Tk_IsMapped(window);
}

std::optional<Box> Model::screen_box(const Element* element) const {
  Tk_Window window = element ? tk_window(*element) : root_;
  if (!window) return std::nullopt;
  Box box;
  Tk_GetRootCoords(window, &box.x, &box.y);
  box.width = Tk_Width(window);
  box.height = Tk_Height(window);
  return box;
}

// --- Writes --------------------------------------------------------------

bool Model::insert_text(const Element& element, int at, const tcl::Obj& text) {
  if (element.role != Role::entry || !exists(element)) return false;
  const tcl::Obj current = interp_.call({element.path, "get"});
  const int length = characters_in(current, INT_MAX);
  if (at < 0 || at > length) at = length;
  interp_.call({element.path, "insert", units_in(current, at), text});
  return true;
}

bool Model::delete_text(const Element& element, int start, int end) {
  if (element.role != Role::entry || !exists(element)) return false;
  const tcl::Obj current = interp_.call({element.path, "get"});
  const int length = characters_in(current, INT_MAX);
  if (end > length) end = length;
  if (start < 0 || end < 0 || start >= end) return false;
  interp_.call({element.path, "delete", units_in(current, start), units_in(current, end)});
  return true;
}

bool Model::set_text(const Element& element, const tcl::Obj& text) {
  if (element.role != Role::entry || !exists(element)) return false;
  interp_.call({element.path, "delete", 0, "end"});
  interp_.call({element.path, "insert", 0, text});
  return true;
}

bool Model::set_caret(const Element& element, int offset) {
  if (element.role != Role::entry || !exists(element)) return false;
  const tcl::Obj current = interp_.call({element.path, "get"});
  if (offset < 0 || offset > characters_in(current, INT_MAX)) return false;
  interp_.call({element.path, "icursor", units_in(current, offset)});
  look_later_.schedule();
  return true;
}

bool Model::set_selection(const Element& element, Range range) {
  if (element.role != Role::entry || !exists(element)) return false;
  const tcl::Obj current = interp_.call({element.path, "get"});
  if (range.start < 0 || range.start > range.end || range.end > characters_in(current, INT_MAX)) return false;
  if (range.start == range.end) {
    interp_.call({element.path, "selection", "clear"});
  } else {
    interp_.call({element.path, "selection", "range", units_in(current, range.start), units_in(current, range.end)});
  }
  look_later_.schedule();
  return true;
}

bool Model::focus(const Element& element) {
  if ((element.role != Role::entry && element.role != Role::button) || !exists(element)) return false;
  interp_.call({"focus", element.path});
  return true;
}

bool Model::press(const Element& element) {
  if (element.role != Role::button || !exists(element)) return false;
  interp_.call({element.path, "invoke"});
  return true;
}

// --- What changed ----------------------------------------------------------

void Model::tell(const Event& event) const {
  if (listener_) listener_(event);
}

void Model::on_event(Watch& watch, const XEvent& event) {
  switch (event.type) {
    case FocusIn:
    case FocusOut:
      // Tk's own focus changes come as NotifyAncestor and the like; the
      // pointer's are not the keyboard focus.
      if (event.xfocus.detail != NotifyPointer) tell(event::FocusChanged{watch.element, event.type == FocusIn});
      return;
    default:
      // A key or a click: the entry's bindings move the caret after this
      // handler, so look once they are done.
      if (watch.element->role == Role::entry) look_later_.schedule();
      return;
  }
}

// Sees a widget's DestroyNotify before the widget's own handlers do (a
// bridge may have to let go of the widget's native window first).
bool Model::on_any_event(const XEvent& event) {
  if (event.type != DestroyNotify) return false;
  const Window going = event.xdestroywindow.window;
  for (const auto& watch : watches_) {
    if (!watch->window || Tk_WindowId(watch->window) != going) continue;
    watch->handler.reset();
    watch->window = nullptr;
    tell(event::Destroyed{watch->element});
  }
  if (root_ && Tk_WindowId(root_) == going) {
    root_ = nullptr;
    look_later_.cancel();
    tell(event::WindowDestroyed{});
  }
  return false;
}

void Model::look() {
  for (const auto& watch : watches_) {
    // A widget going as it is read has nothing more to tell.
    try {
      if (watch->window) look_at(*watch);
    } catch (const tcl::Error&) {
    }
  }
}

void Model::look_at(Watch& watch) {
  const Element& element = *watch.element;
  if (has_text_told(element.role)) tell_text(watch, text(element));
  if (element.role == Role::entry) {
    if (const int now = caret(element); now != watch.caret) {
      watch.caret = now;
      tell(event::CaretMoved{&element, now});
    }
    if (const Range now = selection(element); now != watch.selection) {
      watch.selection = now;
      tell(event::SelectionChanged{&element, now.start, now.end});
    }
  }
  if (element.role == Role::result) {
    std::string now = announcement(element);
    if (now != watch.announcement) {
      watch.announcement = now;
      tell(event::Announced{&element, std::move(now)});
    }
  }
}

// Tells a change of text as the characters removed and those inserted in
// their place, between the parts that stayed.
void Model::tell_text(Watch& watch, const std::string& utf8) {
  std::u32string now = code_points(utf8);
  const std::u32string was = std::exchange(watch.text, now);
  if (was == now) return;
  std::size_t prefix = 0;
  while (prefix < was.size() && prefix < now.size() && was[prefix] == now[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < was.size() - prefix && suffix < now.size() - prefix &&
         was[was.size() - 1 - suffix] == now[now.size() - 1 - suffix])
    ++suffix;
  const int at = static_cast<int>(prefix);
  const std::u32string_view removed = std::u32string_view(was).substr(prefix, was.size() - prefix - suffix);
  const std::u32string_view inserted = std::u32string_view(now).substr(prefix, now.size() - prefix - suffix);
  if (!removed.empty())
    tell(event::TextRemoved{watch.element, at, static_cast<int>(removed.size()), utf8_of(removed)});
  if (!inserted.empty())
    tell(event::TextInserted{watch.element, at, static_cast<int>(inserted.size()), utf8_of(inserted)});
}

Box Model::character_box(const Element& element, int at) const {
  if (element.role != Role::entry || !exists(element)) return {};
  const tcl::Obj text = interp_.call({element.path, "get"});
  const int units = units_in(text, at);
  int length = 0;
  Tcl_GetUnicodeFromObj(text.get(), &length);
  // Tk gives the last character's box for the end: the end is just after it.
  const tcl::Obj box = interp_.call({element.path, "bbox", units});
  int count = 0;
  Tcl_Obj** items = nullptr;
  int numbers[4] = {};
  if (Tcl_ListObjGetElements(nullptr, box.get(), &count, &items) != TCL_OK || count != 4) return {};
  for (int i = 0; i < 4; ++i)
    if (Tcl_GetIntFromObj(nullptr, items[i], &numbers[i]) != TCL_OK) return {};
  if (units < length || length == 0) return {numbers[0], numbers[1], numbers[2], numbers[3]};
  return {numbers[0] + numbers[2], numbers[1], 0, numbers[3]};
}

}  // namespace accessible
