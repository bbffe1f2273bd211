// A thin, typed layer over the Tcl C API, only as large as the window needs:
// an owned interpreter with Tk loaded, counted references to Tcl objects,
// commands called with a list of objects, and callbacks from Tcl into C++
// (a command, a write trace on a variable).
//
// Values only ever travel as Tcl objects. Nothing here builds script text, so
// text a user typed can never be evaluated. Tcl errors become tcl::Error;
// a C++ exception thrown by a callback is caught where Tcl called it and
// handed to Tcl as an error, never unwound through Tcl's frames.
//
// Everything runs on the one thread that created the interpreter.
#pragma once

#include <tcl.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tcl {

// A Tcl command or Tk start-up that failed; what() is Tcl's error text.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A counted reference to a Tcl_Obj (or none). Copying shares the object, as
// Tcl objects are meant to be shared; Tcl copies on write.
class Obj {
 public:
  Obj() noexcept = default;
  // Takes a reference of its own to `obj`, which may be a fresh object.
  explicit Obj(Tcl_Obj* obj) noexcept;
  Obj(std::string_view utf8);
  Obj(const char* utf8) : Obj(std::string_view(utf8)) {}
  Obj(const std::string& utf8) : Obj(std::string_view(utf8)) {}
  Obj(int value);

  // A Tcl list of `items`.
  static Obj list(std::initializer_list<Obj> items);

  Obj(const Obj& other) noexcept : Obj(other.obj_) {}
  Obj(Obj&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
  Obj& operator=(Obj other) noexcept {
    std::swap(obj_, other.obj_);
    return *this;
  }
  ~Obj();

  Tcl_Obj* get() const noexcept { return obj_; }

  // The text as standard UTF-8 of the code points it holds. Tcl's own byte
  // form differs from it: Tcl 8.6 writes NUL as C0 80 and may hold a
  // character beyond the BMP either as 4 raw bytes or as a CESU-8 surrogate
  // pair. A lone surrogate comes out as U+FFFD.
  std::string utf8() const;

 private:
  Tcl_Obj* obj_ = nullptr;
};

// Starts Tcl and Tk in a new interpreter: Tcl_Init, then Tk_Init, as
// Tk's own main does. Returns TCL_OK, or TCL_ERROR with the message in the
// interpreter's result.
int standard_start(Tcl_Interp* interp);

// An interpreter of its own with Tcl and Tk initialised, which also creates
// Tk's root window ".". Deleting the interpreter destroys the window.
class Interp {
 public:
  // A function that starts Tcl and Tk in a new interpreter, as
  // standard_start does, and returns as it does.
  using Start = int (*)(Tcl_Interp*);

  // Throws Error with the message if `start` fails, e.g. Tk's with no
  // display. `app_name` names the application to Tk (its `send` name, and
  // the window's class with a capital first letter).
  explicit Interp(const char* app_name, Start start = standard_start);

  Tcl_Interp* get() const noexcept { return interp_.get(); }

  // Runs the command whose words are `words` (no substitution of any kind)
  // and gives its result; throws Error with Tcl's message on failure.
  Obj call(std::initializer_list<Obj> words);
  Obj call(const std::vector<Obj>& words);

  void set_var(const std::string& name, const Obj& value);
  Obj get_var(const std::string& name) const;

  // Tk's event loop: returns once the last window has been destroyed.
  void main_loop();

 private:
  struct Delete {
    void operator()(Tcl_Interp* interp) const noexcept { Tcl_DeleteInterp(interp); }
  };
  std::unique_ptr<Tcl_Interp, Delete> interp_;
};

// A global variable of an interpreter, known by its name.
class Var {
 public:
  Var() = default;
  // Sets (and if need be creates) the variable `name` to `value`.
  Var(Interp& interp, std::string name, const Obj& value);

  const std::string& name() const noexcept { return name_; }
  Obj get() const;
  void set(const Obj& value) const;

 private:
  Interp* interp_ = nullptr;
  std::string name_;
};

// A Tk widget, known by its path name; Tk owns the widget itself.
class Widget {
 public:
  Widget() = default;
  // Creates the widget: `type path options...`.
  Widget(Interp& interp, const char* type, std::string path, std::initializer_list<Obj> options);

  const std::string& path() const noexcept { return path_; }
  void configure(const Obj& option, const Obj& value) const;

  // Hands the widget to a geometry manager: `pack path options...`.
  void pack(std::initializer_list<Obj> options = {}) const { manage("pack", options); }
  void grid(std::initializer_list<Obj> options = {}) const { manage("grid", options); }
  void place(std::initializer_list<Obj> options = {}) const { manage("place", options); }

 private:
  void manage(const char* manager, std::initializer_list<Obj> options) const;

  Interp* interp_ = nullptr;
  std::string path_;
};

// A Tcl command that runs a C++ callback, deleted with this object. The
// callback ignores any arguments. Should Tcl delete the command first (by
// `rename` or with the interpreter), this object notices and lets it be.
class Command {
 public:
  Command(Interp& interp, const std::string& name, std::function<void()> run);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

 private:
  static int on_call(void* self, Tcl_Interp* interp, int objc,
                     Tcl_Obj* const objv[]) noexcept;
  static void on_delete(void* self) noexcept;

  Interp& interp_;
  std::function<void()> run_;
  Tcl_Command token_;
};

// A write trace on a global variable that runs a C++ callback after every
// write, removed with this object. The callback ignores the variable's name,
// index and operation that Tcl passes.
class WriteTrace {
 public:
  WriteTrace(Interp& interp, std::string var, std::function<void()> on_write);
  ~WriteTrace();
  WriteTrace(const WriteTrace&) = delete;
  WriteTrace& operator=(const WriteTrace&) = delete;

 private:
  static char* on_trace(void* self, Tcl_Interp* interp, const char* name1,
                        const char* name2, int flags) noexcept;

  Interp& interp_;
  std::string var_;
  std::function<void()> on_write_;
  std::string error_;  // Tcl reads a failed trace's message from here.
};

}  // namespace tcl
