// The window as screen readers are told of it: which widgets mean something
// to a listener, in which role, and when what they show changes. The
// platform's bridge (AT-SPI through ATK on X11, UI Automation and MSAA on
// Windows) reads and writes the widgets through accessible::Model
// (model.hpp), which also decides what changed; text reaches Tk only as Tcl
// objects, never through a script.
//
// The root window "." is the application's window, named by its title.
#pragma once

#include "tcl/tcl.hpp"

#include <memory>
#include <string>
#include <vector>

namespace accessible {

enum class Role {
  text,    // a label read as it stands: heading, prompt, unit, hint, footer
  entry,   // an editable text field, named and labelled by its prompt
  result,  // a label whose text follows an entry's: announced when it changes
  button,  // a push button; its one action is the button's `invoke`
};

struct Element {
  Role role = Role::text;
  std::string path = {};  // the widget's Tk path name
  // entry: the path of the label that prompts for it, which names it
  std::string prompt = {};
  // entry: the path of the result that follows it
  std::string result = {};
  // result: the path of the label of its unit, said after its value
  std::string unit = {};
  // result: what it shows while there is no result (a dash a reader would
  // skip as punctuation), and what is said for it instead, in the window's
  // language
  std::string placeholder = {};
  std::string placeholder_spoken = {};
};

// A connection to the platform's assistive technology for the elements of
// one window. Destroying it disconnects every accessible object it made;
// it is destroyed before the interpreter.
class Bridge {
 public:
  virtual ~Bridge() = default;
  // The text that `path` shows (an entry's, a result's) may have changed:
  // the model looks once the window's handlers are done, and tells what did.
  virtual void text_changed(const std::string& path) = 0;
};

// Connects `elements` of the window of `interp`. Gives nullptr where no
// assistive technology can be reached (no accessibility bus, NO_AT_BRIDGE=1,
// a platform without a bridge); may put its own start off until after the
// window's first paint. Never fails the window's start.
std::unique_ptr<Bridge> connect(tcl::Interp& interp, std::vector<Element> elements);

}  // namespace accessible
