// The window on AT-SPI, through ATK and atk-bridge: an application "milmm"
// holding one frame, named by the window's title, which holds every element
// in the window's order. Entries are editable texts labelled by their
// prompts; a result's change is told as a change of its text and name and,
// since Orca speaks changes of the focused object only, as a change of the
// description of the entry it follows. The button's one action is a click.
// Every key the window gets goes to ATK's key listeners first.
//
// Every answer is read from the model when it is asked, and the model's
// events are what the bridge tells: it translates, it decides nothing.
#pragma once

#include "accessible/atk/glib_loop.hpp"
#include "accessible/atk/node.hpp"
#include "tcl/handles.hpp"

#include <memory>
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

 private:
  AtkObject* object_of(const Element& element) const;
  void on_event(const Event& event);
  void on_focus(const Element& element, bool focused);
  void check_active();
  void set_active(bool now_active);

  tcl::Interp& interp_;
  std::vector<std::unique_ptr<Node>> nodes_;  // application, frame, then the elements
  ObjectRef application_;
  ObjectRef frame_;
  std::vector<ObjectRef> children_;  // in the order of model.elements()
  bool active_ = false;
  tcl::IdleCall check_active_;
  tcl::Timer announce_;      // the window's activation, told once the registry listens
  bool dispatched_ = false;  // GLib's context has been dispatched once
  std::unique_ptr<GlibLoop> loop_;
  tcl::GenericHandler keys_;  // last: removed first
};

}  // namespace accessible::atk
