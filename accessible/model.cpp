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

}  // namespace accessible
