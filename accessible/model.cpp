#include "accessible/model.hpp"

#include <exception>
#include <memory>

namespace accessible {

struct Model::Watch {
  Model* model;
  const Element* element;
  Tk_Window window;
  int caret = 0;
  bool caret_check_pending = false;
};

namespace {

constexpr unsigned long WATCHED = FocusChangeMask | StructureNotifyMask | KeyPressMask |
                                  ButtonPressMask | ButtonReleaseMask;

bool is_high_surrogate(Tcl_UniChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(Tcl_UniChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16 units (Tk 8.6's indices) in the first `characters` characters
// of `text`: the reverse of characters_in.
int units_in(const tcl::Obj& text, int characters) {
  int length = 0;
  const Tcl_UniChar* chars = Tcl_GetUnicodeFromObj(text.get(), &length);
  int units = 0;
  for (; units < length && characters > 0; ++units, --characters)
    if (is_high_surrogate(chars[units]) && units + 1 < length && is_low_surrogate(chars[units + 1])) ++units;
  return units;
}

std::vector<int> ints(const tcl::Obj& list) {
  int count = 0;
  Tcl_Obj** items = nullptr;
  std::vector<int> out;
  if (Tcl_ListObjGetElements(nullptr, list.get(), &count, &items) != TCL_OK) return out;
  for (int i = 0; i < count; ++i) {
    int value = 0;
    if (Tcl_GetIntFromObj(nullptr, items[i], &value) == TCL_OK) out.push_back(value);
  }
  return out;
}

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

Model::Model(tcl::Interp& interp, std::vector<Element> elements)
    : interp_(interp), elements_(std::move(elements)) {
  Tk_Window main = Tk_MainWindow(interp_.get());
  root_ = main;
  Tk_CreateEventHandler(root_, StructureNotifyMask, on_root_event, this);
  for (const Element& element : elements_) {
    Tk_Window window = Tk_NameToWindow(interp_.get(), element.path.c_str(), main);
    if (!window) throw tcl::Error("no widget " + element.path);
    auto watch = std::make_unique<Watch>(Watch{this, &element, window});
    if (element.role == Role::entry) watch->caret = caret(element);
    Tk_CreateEventHandler(window, WATCHED, on_event, watch.get());
    watches_.push_back(std::move(watch));
  }
}

Model::~Model() {
  for (const auto& watch : watches_) {
    if (watch->caret_check_pending) Tcl_CancelIdleCall(check_caret, watch.get());
    if (watch->window) Tk_DeleteEventHandler(watch->window, WATCHED, on_event, watch.get());
  }
  if (root_) Tk_DeleteEventHandler(root_, StructureNotifyMask, on_root_event, this);
}

const Element* Model::find(const std::string& path) const {
  for (const Element& element : elements_)
    if (element.path == path) return &element;
  return nullptr;
}

std::string Model::title() const { return interp_.call({"wm", "title", "."}).utf8(); }

std::string Model::name(const Element& element) const {
  if (element.role == Role::entry) {
    if (const Element* prompt = find(element.label)) return text(*prompt);
  }
  return text(element);
}

std::string Model::text(const Element& element) const {
  if (!exists(element)) return {};
  if (element.role == Role::entry) return interp_.call({element.path, "get"}).utf8();
  return interp_.call({element.path, "cget", "-text"}).utf8();
}

int Model::caret(const Element& element) const {
  if (element.role != Role::entry || !exists(element)) return 0;
  const tcl::Obj text = interp_.call({element.path, "get"});
  const std::string insert = interp_.call({element.path, "index", "insert"}).utf8();
  return characters_in(text, std::stoi(insert));
}

bool Model::focused(const Element& element) const {
  return exists(element) && interp_.call({"focus"}).utf8() == element.path;
}

bool Model::exists(const Element& element) const { return tk_window(element) != nullptr; }

void Model::press(const Element& element) {
  if (element.role == Role::button && exists(element)) interp_.call({element.path, "invoke"});
}

void Model::set_text(const Element& element, const tcl::Obj& text) {
  if (element.role != Role::entry || !exists(element)) return;
  interp_.call({element.path, "delete", 0, "end"});
  interp_.call({element.path, "insert", 0, text});
}

Tk_Window Model::tk_window(const Element& element) const {
  for (const auto& watch : watches_)
    if (watch->element == &element) return watch->window;
  return nullptr;
}

void Model::on_event(ClientData data, XEvent* event) {
  auto* watch = static_cast<Watch*>(data);
  Model& model = *watch->model;
  const Element& element = *watch->element;
  switch (event->type) {
    case FocusIn:
    case FocusOut:
      // Tk's own focus changes come as NotifyAncestor and the like; the
      // pointer's are not the keyboard focus.
      if (event->xfocus.detail == NotifyPointer) return;
      if (model.listener_.focus_changed) model.listener_.focus_changed(element, event->type == FocusIn);
      return;
    case DestroyNotify:
      if (watch->caret_check_pending) Tcl_CancelIdleCall(check_caret, watch);
      watch->caret_check_pending = false;
      if (model.listener_.destroyed) model.listener_.destroyed(element);
      Tk_DeleteEventHandler(watch->window, WATCHED, on_event, watch);
      watch->window = nullptr;
      return;
    case KeyPress:
    case ButtonPress:
    case ButtonRelease:
      // The entry's bindings move the cursor after this handler: look once
      // they are done.
      if (element.role == Role::entry && !watch->caret_check_pending) {
        watch->caret_check_pending = true;
        Tcl_DoWhenIdle(check_caret, watch);
      }
      return;
    default:
      return;
  }
}

void Model::check_caret(ClientData data) {
  auto* watch = static_cast<Watch*>(data);
  watch->caret_check_pending = false;
  Model& model = *watch->model;
  // An idle call returns to Tcl's C frames: nothing may be thrown through them.
  try {
    const int caret = model.caret(*watch->element);
    if (caret == watch->caret) return;
    watch->caret = caret;
    if (model.listener_.caret_moved) model.listener_.caret_moved(*watch->element);
  } catch (const std::exception&) {
    // The widget went while the check waited: nothing to report.
  }
}

void Model::on_root_event(ClientData data, XEvent* event) {
  if (event->type != DestroyNotify) return;
  auto* model = static_cast<Model*>(data);
  if (model->listener_.window_destroyed) model->listener_.window_destroyed();
  Tk_DeleteEventHandler(model->root_, StructureNotifyMask, on_root_event, model);
  model->root_ = nullptr;
}

Box Model::character_box(const Element& entry, int at) const {
  if (entry.role != Role::entry || !exists(entry)) return {};
  const tcl::Obj text = interp_.call({entry.path, "get"});
  const int units = units_in(text, at);
  int length = 0;
  Tcl_GetUnicodeFromObj(text.get(), &length);
  // Tk gives the last character's box for the end: the end is just after it.
  const std::vector<int> box = ints(interp_.call({entry.path, "bbox", units}));
  if (box.size() != 4) return {};
  if (units < length || length == 0) return {box[0], box[1], box[2], box[3]};
  return {box[0] + box[2], box[1], 0, box[3]};
}

Range Model::selection(const Element& entry) const {
  const int at = caret(entry);
  if (entry.role != Role::entry || !exists(entry)) return {at, at};
  if (interp_.call({entry.path, "selection", "present"}).utf8() != "1") return {at, at};
  const tcl::Obj text = interp_.call({entry.path, "get"});
  const int first = std::stoi(interp_.call({entry.path, "index", "sel.first"}).utf8());
  const int last = std::stoi(interp_.call({entry.path, "index", "sel.last"}).utf8());
  return {characters_in(text, first), characters_in(text, last)};
}

bool Model::set_selection(const Element& entry, Range range) {
  if (entry.role != Role::entry || !exists(entry)) return false;
  const tcl::Obj text = interp_.call({entry.path, "get"});
  if (range.start < 0 || range.start > range.end || range.end > characters_in(text, 1 << 30)) return false;
  const int from = units_in(text, range.start);
  const int to = units_in(text, range.end);
  interp_.call({entry.path, "selection", "clear"});
  if (from < to) interp_.call({entry.path, "selection", "range", from, to});
  interp_.call({entry.path, "icursor", to});
  return true;
}

}  // namespace accessible
