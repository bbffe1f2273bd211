// What changed, decided in one place: a key, a click or the window's word
// asks for one look once Tcl is idle, which compares each widget with what
// was last told of it and tells the difference, in the window's order.
#include "accessible/characters.hpp"
#include "accessible/watch.hpp"

#include <string_view>
#include <utility>

namespace accessible {

void Model::tell(const Event& event) const {
  if (listener_) listener_(event);
}

void Model::Events::on_widget(Model& model, Watch& watch, const XEvent& event) {
  switch (event.type) {
    case FocusIn:
    case FocusOut:
      // Tk's own focus changes come as NotifyAncestor and the like; the
      // pointer's are not the keyboard focus.
      if (event.xfocus.detail != NotifyPointer) model.tell(event::FocusChanged{watch.element, event.type == FocusIn});
      return;
    default:
      // A key or a click: the entry's bindings move the caret after this
      // handler, so look once they are done.
      if (watch.element->role == Role::entry) model.look_later_->schedule();
      return;
  }
}

// Sees a widget's DestroyNotify before the widget's own handlers do (a
// bridge may have to let go of the widget's native window first).
bool Model::Events::on_any(Model& model, const XEvent& event) {
  if (event.type != DestroyNotify) return false;
  const Window going = event.xdestroywindow.window;
  for (const auto& watch : model.watches_) {
    if (!watch->window || Tk_WindowId(watch->window) != going) continue;
    watch->handler.reset();
    watch->window = nullptr;
    model.tell(event::Destroyed{watch->element});
  }
  if (model.root_ && Tk_WindowId(model.root_) == going) {
    model.root_ = nullptr;
    model.look_later_->cancel();
    model.tell(event::WindowDestroyed{});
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
      // A selection lost by an entry the focus has left (the entry it
      // went to took the selection, as Tab's select-all does) is told of
      // no more: a reader would say it after the new focus, as news.
      if (now.start != now.end || focused(element)) tell(event::SelectionChanged{&element, now.start, now.end});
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

}  // namespace accessible
