// The window on AT-SPI, through ATK and atk-bridge: an application "milmm"
// holding one frame, named by the window's title, which holds every element
// in the window's order. Entries are editable texts labelled by their
// prompts; a result's change is told as a change of its text and name and,
// since Orca speaks changes of the focused object only, as a change of the
// description of the entry it follows, or of the button while the button
// has the focus (Clear). The button's one action is a click. The window is
// told as activated whenever it gets the keyboard focus, once the registry
// has taken it in.
// Every key the window gets goes to ATK's key listeners first.
//
// Every answer is read from the model when it is asked, and the model's
// events are what the bridge tells: it translates, it decides nothing.
#pragma once

#include "accessible/atk/glib_loop.hpp"
#include "accessible/atk/node.hpp"
#include "tcl/later.hpp"

#include <dbus/dbus.h>

#include <memory>
#include <string>
#include <vector>

namespace accessible::atk {

class AtkBridge final : public Bridge {
 public:
  // Throws tcl::Error if atk-bridge does not start.
  AtkBridge(tcl::Interp& interp, const std::vector<Element>& elements);
  ~AtkBridge() override;

  void text_changed(const std::string& path) override { model.changed(path); }

  Model model;

  AtkObject* frame() const noexcept { return frame_.get(); }
  const std::vector<ObjectRef>& children() const noexcept { return children_; }
  int index_of(const Element& element) const;
  // Whether the frame has the keyboard focus.
  bool active() const noexcept { return active_; }
  // What the button, while it has the focus, has to say of what it did
  // (its description): what the results it reset say now. Empty at other
  // times.
  std::string description_of(const Element& element) const {
    return &element == says_on_ ? says_ : std::string();
  }
  // Presses the button once Tcl is idle: a click's work (it may destroy
  // the window) is not done inside a reader's call.
  void press_later(const Element& button);

 private:
  AtkObject* object_of(const Element& element) const;
  void on_event(const Event& event);
  void on_focus(const Element& element, bool focused);
  void set_active(bool now_active);
  // Asks the registry questions it answers after the bridge has started
  // to tell readers of the window; then tells where the focus is.
  void await_registration();
  static void on_registered(DBusPendingCall* pending, void* self);

  std::vector<std::unique_ptr<Node>> nodes_;  // application, frame, then the elements
  ObjectRef application_;
  ObjectRef frame_;
  std::vector<ObjectRef> children_;  // in the order of model.elements()
  bool active_ = false;
  std::vector<const Element*> to_press_;
  tcl::IdleCall press_;
  // Orca speaks a change of the focused object's description, and of no
  // other's: what a result says when the focus is on the button is told
  // as the button's description.
  void say_on_focus(const std::string& text);
  std::vector<std::string> to_say_;
  tcl::IdleCall say_;
  const Element* says_on_ = nullptr;
  std::string says_;
  bool dispatched_ = false;  // GLib's context has been dispatched once
  DBusPendingCall* registration_ = nullptr;  // the registry's answer, awaited
  int answers_ = 0;                          // of the two awaited
  bool registered_ = false;  // focus and activation are told from then on
  std::unique_ptr<GlibLoop> loop_;
};

}  // namespace accessible::atk
