#include "accessible/model.hpp"

#include "accessible/characters.hpp"
#include "accessible/watch.hpp"

#include <climits>
#include <memory>
#include <utility>

namespace accessible {

namespace {

constexpr unsigned long WATCHED = FocusChangeMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask;

}  // namespace

Model::Model(tcl::Interp& interp, std::vector<Element> elements)
    : interp_(interp),
      elements_(std::move(elements)),
      root_(Tk_MainWindow(interp.get())),
      display_(root_ ? Tk_Display(root_) : nullptr),
      look_later_(std::make_unique<tcl::IdleCall>([this] { look(); })),
      destroy_handler_(
          std::make_unique<tcl::GenericHandler>([this](XEvent& event) { return Events::on_any(*this, event); })) {
  for (const Element& element : elements_) {
    Tk_Window window = Tk_NameToWindow(interp_.get(), element.path.c_str(), root_);
    if (!window) throw tcl::Error("no widget " + element.path);
    auto watch = std::make_unique<Watch>(Watch{&element, window, nullptr, {}, 0, {}, {}});
    Watch* self = watch.get();
    watch->handler = std::make_unique<tcl::EventHandler>(window, WATCHED, [this, self](XEvent& event) {
      Events::on_widget(*this, *self, event);
    });
    watches_.push_back(std::move(watch));
  }
  // Tk tells the root window of the focus coming in and going out of the
  // window as a whole; a move to or from one of its own widgets is
  // NotifyInferior, and the pointer's focus is not the keyboard's.
  root_focus_ = std::make_unique<tcl::EventHandler>(root_, FocusChangeMask, [this](XEvent& event) {
    if ((event.type == FocusIn || event.type == FocusOut) && event.xfocus.detail != NotifyInferior &&
        event.xfocus.detail != NotifyPointer)
      tell(event::WindowFocusChanged{event.type == FocusIn});
  });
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

void Model::changed(const std::string& path) {
  if (find(path)) look_later_->schedule();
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

Tk_Window Model::window_of(const Element* element) const {
  if (!element) return root_;
  const Watch* watch = watch_of(*element);
  return watch ? watch->window : nullptr;
}

bool Model::exists(const Element& element) const { return window_of(&element) != nullptr; }

std::string Model::toolkit_version() const {
  const char* version = Tcl_GetVar(interp_.get(), "tk_patchLevel", TCL_GLOBAL_ONLY);
  return version ? version : "";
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
  // A reader that reads the result itself (object navigation, where am I,
  // a live region) hears what is announced, never a bare number or a dash.
  if (element.role == Role::result) return announcement(element);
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

namespace {

// A widget option's value, or where the widget leaves it to its ttk style
// (an empty value), the style's.
std::string option_of(tcl::Interp& interp, const std::string& path, const char* widget_option,
                      const char* style_option) {
  std::string value = interp.call({path, "cget", widget_option}).utf8();
  if (!value.empty()) return value;
  std::string style = interp.call({path, "cget", "-style"}).utf8();
  if (style.empty()) style = interp.call({"winfo", "class", path}).utf8();
  return interp.call({"ttk::style", "lookup", style, style_option}).utf8();
}

std::optional<Colour> colour_of(tcl::Interp& interp, const std::string& name) {
  Colour colour;
  if (name.empty()) return std::nullopt;
  const tcl::Obj rgb = interp.call({"winfo", "rgb", ".", name});
  Tcl_Obj* channel = nullptr;
  int* const channels[] = {&colour.red, &colour.green, &colour.blue};
  for (int i = 0; i < 3; ++i)
    if (Tcl_ListObjIndex(nullptr, rgb.get(), i, &channel) != TCL_OK || !channel ||
        Tcl_GetIntFromObj(nullptr, channel, channels[i]) != TCL_OK)
      return std::nullopt;
  return colour;
}

}  // namespace

std::optional<TextStyle> Model::text_style(const Element& element) const {
  if (element.role == Role::button || !exists(element)) return std::nullopt;
  const bool entry = element.role == Role::entry;
  // Classic widgets answer every option themselves; ttk ones may leave it
  // to their style, where an entry's background is its field's.
  const bool themed = interp_.call({"winfo", "class", element.path}).utf8().rfind("T", 0) == 0;
  auto option = [&](const char* name, const char* style_name) {
    return themed ? option_of(interp_, element.path, name, style_name)
                  : interp_.call({element.path, "cget", name}).utf8();
  };
  std::string font = option("-font", "-font");
  if (font.empty()) font = "TkDefaultFont";
  TextStyle style;
  style.family = interp_.call({"font", "actual", font, "-family"}).utf8();
  int size = 0;
  const tcl::Obj size_obj = interp_.call({"font", "actual", font, "-size"});
  Tcl_GetIntFromObj(nullptr, size_obj.get(), &size);
  if (size < 0) {
    // Pixels: Tk's scaling is the pixels in a point.
    double scaling = 1;
    const tcl::Obj scaling_obj = interp_.call({"tk", "scaling"});
    Tcl_GetDoubleFromObj(nullptr, scaling_obj.get(), &scaling);
    size = static_cast<int>(-size / scaling + 0.5);
  }
  style.points = size;
  style.weight = interp_.call({"font", "actual", font, "-weight"}).utf8() == "bold" ? 700 : 400;
  style.foreground = colour_of(interp_, option("-foreground", "-foreground"));
  style.background = colour_of(interp_, entry ? option_of(interp_, element.path, "-background", "-fieldbackground")
                                              : option("-background", "-background"));
  return style;
}

bool Model::window_focused() const { return window_exists() && !interp_.call({"focus"}).utf8().empty(); }

const Element* Model::focused_element() const {
  if (!window_exists()) return nullptr;
  const Element* element = find(interp_.call({"focus"}).utf8());
  return element && exists(*element) ? element : nullptr;
}

bool Model::showing(const Element* element) const {
  Tk_Window window = window_of(element);
  return window && Tk_IsMapped(window);
}

std::optional<Box> Model::screen_box(const Element* element) const {
  Tk_Window window = window_of(element);
  if (!window) return std::nullopt;
  Box box;
  Tk_GetRootCoords(window, &box.x, &box.y);
  box.width = Tk_Width(window);
  box.height = Tk_Height(window);
  return box;
}

// --- The platform's windows ----------------------------------------------

namespace {

// `winfo id` of a window Tk has made (it would make one it has not).
std::uintptr_t id_of(tcl::Interp& interp, Tk_Window window) {
  if (!window || Tk_WindowId(window) == None) return 0;
  return std::stoull(interp.call({"winfo", "id", Tk_PathName(window)}).utf8(), nullptr, 0);
}

}  // namespace

std::uintptr_t Model::native_window(const Element* element) const { return id_of(interp_, window_of(element)); }

void Model::follow_native_windows(std::function<void(const Element*)> shown) {
  native_windows_.clear();
  auto follow = [&](Tk_Window window, const Element* element) {
    if (!window) return;
    native_windows_.push_back(
        std::make_unique<tcl::EventHandler>(window, StructureNotifyMask, [shown, element](XEvent& event) {
          if (event.type == MapNotify || event.type == ConfigureNotify) shown(element);
        }));
  };
  for (const auto& watch : watches_) follow(watch->window, watch->element);
  follow(root_, nullptr);
}

std::vector<Model::Child> Model::children(const std::string& path) const {
  std::vector<Child> out;
  if (!root_) return out;
  const tcl::Obj children = interp_.call({"winfo", "children", path});
  int count = 0;
  Tcl_Obj** paths = nullptr;
  if (Tcl_ListObjGetElements(nullptr, children.get(), &count, &paths) != TCL_OK) return out;
  for (int i = 0; i < count; ++i) {
    Tk_Window child = Tk_NameToWindow(interp_.get(), Tcl_GetString(paths[i]), root_);
    if (!child || Tk_IsTopLevel(child)) continue;
    if (const std::uintptr_t native = id_of(interp_, child)) out.push_back({Tk_PathName(child), native});
  }
  return out;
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
  look_later_->schedule();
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
  look_later_->schedule();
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
