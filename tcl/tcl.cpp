#include "tcl/tcl.hpp"

#include <tk.h>
#include <unicode/ustring.h>

#include <cassert>
#ifdef _WIN32
#include <filesystem>
#endif

namespace tcl {
namespace {

// Tcl 8.6's sizes and lengths.
using Size = int;

// UTF-8 of Tcl 8.6's UTF-16 Tcl_UniChar string. Ill-formed units (a lone
// surrogate) become U+FFFD.
std::string to_utf8(const Tcl_UniChar* chars, Size length) {
  static_assert(sizeof(Tcl_UniChar) == sizeof(char16_t), "Tcl 8.6's Tcl_UniChar is UTF-16");
  constexpr UChar32 replacement = 0xFFFD;
  UErrorCode status = U_ZERO_ERROR;
  const std::u16string utf16(chars, chars + length);
  // A UTF-16 unit never takes more than 3 bytes of UTF-8.
  std::string utf8(3 * utf16.size(), '\0');
  int32_t written = 0;
  u_strToUTF8WithSub(utf8.data(), static_cast<int32_t>(utf8.size()), &written, utf16.data(),
                     static_cast<int32_t>(utf16.size()), replacement, nullptr, &status);
  if (U_FAILURE(status)) throw Error(u_errorName(status));
  utf8.resize(written);
  return utf8;
}

// The interpreter's result (an error message) as UTF-8.
std::string interp_result(Tcl_Interp* interp) { return Obj(Tcl_GetObjResult(interp)).utf8(); }

}  // namespace

Obj::Obj(Tcl_Obj* obj) noexcept : obj_(obj) {
  if (obj_) Tcl_IncrRefCount(obj_);
}

Obj::Obj(std::string_view utf8)
    : Obj(Tcl_NewStringObj(utf8.data(), static_cast<Size>(utf8.size()))) {}

Obj::Obj(int value) : Obj(Tcl_NewIntObj(value)) {}

Obj Obj::list(std::initializer_list<Obj> items) {
  Obj list(Tcl_NewListObj(0, nullptr));
  for (const Obj& item : items) Tcl_ListObjAppendElement(nullptr, list.get(), item.get());
  return list;
}

Obj::~Obj() {
  if (obj_) Tcl_DecrRefCount(obj_);
}

std::string Obj::utf8() const {
  if (!obj_) return {};
  // Tcl's bytes are standard UTF-8 where they are all ASCII (it writes NUL
  // as C0 80): then they serve as they are, without going through UTF-16,
  // which for a pasted megabyte costs milliseconds.
  Size byte_length = 0;
  const char* bytes = Tcl_GetStringFromObj(obj_, &byte_length);
  unsigned char high_bits = 0;
  for (Size i = 0; i < byte_length; ++i) high_bits |= static_cast<unsigned char>(bytes[i]);
  if (high_bits < 0x80) return std::string(bytes, static_cast<size_t>(byte_length));

  Size length = 0;
  const Tcl_UniChar* chars = Tcl_GetUnicodeFromObj(obj_, &length);
  return to_utf8(chars, length);
}

#ifdef _WIN32
namespace {

// The Windows package is one flat folder, milmm.exe beside lib/, but Tcl
// looks for its scripts in <exe dir>/../lib/tcl8.6. Points tcl_library at
// <exe dir>/lib/tcl8.6 when init.tcl is there, and leaves Tcl's own search
// (and TCL_LIBRARY) alone otherwise. Tk and Tcl's modules are then found
// beside it, in lib/tk8.6 and lib/tcl8.
void use_library_beside_exe(Tcl_Interp* interp) {
  namespace fs = std::filesystem;
  const char* exe = Tcl_GetNameOfExecutable();  // UTF-8, from Windows itself
  if (!exe) return;
  const std::string exe_path(exe);
  const fs::path library =
      fs::path(std::u8string(exe_path.begin(), exe_path.end())).parent_path() / "lib" / "tcl8.6";
  std::error_code error;
  if (!fs::is_regular_file(library / "init.tcl", error)) return;
  const std::u8string dir = library.generic_u8string();
  Tcl_SetVar2Ex(interp, "tcl_library", nullptr,
                Tcl_NewStringObj(reinterpret_cast<const char*>(dir.data()),
                                 static_cast<Size>(dir.size())),
                TCL_GLOBAL_ONLY);
}

}  // namespace
#endif

int standard_start(Tcl_Interp* interp) {
  if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
  return Tk_Init(interp);
}

Interp::Interp(const char* app_name, Start start) {
  // Sets up Tcl's encodings and finds its library; no executable path is needed.
  Tcl_FindExecutable(nullptr);
  interp_.reset(Tcl_CreateInterp());
#ifdef _WIN32
  use_library_beside_exe(get());
#endif
  // Tk takes the application's name from argv0.
  set_var("argv0", app_name);
  if (start(get()) != TCL_OK) throw Error(interp_result(get()));
}

Obj Interp::call(std::initializer_list<Obj> words) {
  return call(std::vector<Obj>(words));
}

Obj Interp::call(const std::vector<Obj>& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const Obj& word : words) {
    assert(word.get());
    objv.push_back(word.get());
  }
  // `words` holds a reference to every object for as long as the call runs.
  if (Tcl_EvalObjv(get(), static_cast<Size>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
    throw Error(interp_result(get()));
  return Obj(Tcl_GetObjResult(get()));
}

void Interp::set_var(const std::string& name, const Obj& value) {
  if (!Tcl_SetVar2Ex(get(), name.c_str(), nullptr, value.get(),
                     TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw Error(interp_result(get()));
}

Obj Interp::get_var(const std::string& name) const {
  Tcl_Obj* value = Tcl_GetVar2Ex(get(), name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (!value) throw Error(interp_result(get()));
  return Obj(value);
}

void Interp::main_loop() { Tk_MainLoop(); }

Var::Var(Interp& interp, std::string name, const Obj& value)
    : interp_(&interp), name_(std::move(name)) {
  set(value);
}

Obj Var::get() const { return interp_->get_var(name_); }

void Var::set(const Obj& value) const { interp_->set_var(name_, value); }

Widget::Widget(Interp& interp, const char* type, std::string path,
               std::initializer_list<Obj> options)
    : interp_(&interp), path_(std::move(path)) {
  std::vector<Obj> words{type, path_};
  words.insert(words.end(), options);
  interp_->call(words);
}

void Widget::configure(const Obj& option, const Obj& value) const {
  interp_->call({path_, "configure", option, value});
}

void Widget::manage(const char* manager, std::initializer_list<Obj> options) const {
  std::vector<Obj> words{manager, path_};
  words.insert(words.end(), options);
  interp_->call(words);
}

Command::Command(Interp& interp, const std::string& name, std::function<void()> run)
    : interp_(interp),
      run_(std::move(run)),
      token_(Tcl_CreateObjCommand(interp.get(), name.c_str(), on_call, this, on_delete)) {}

Command::~Command() {
  if (token_) Tcl_DeleteCommandFromToken(interp_.get(), token_);
}

int Command::on_call(void* self, Tcl_Interp* interp, int, Tcl_Obj* const[]) noexcept {
  try {
    static_cast<Command*>(self)->run_();
    return TCL_OK;
  } catch (const std::exception& e) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown C++ exception", -1));
  }
  return TCL_ERROR;
}

void Command::on_delete(void* self) noexcept { static_cast<Command*>(self)->token_ = nullptr; }

namespace {
constexpr int WRITE_TRACE = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES;
}

WriteTrace::WriteTrace(Interp& interp, std::string var, std::function<void()> on_write)
    : interp_(interp), var_(std::move(var)), on_write_(std::move(on_write)) {
  if (Tcl_TraceVar2(interp_.get(), var_.c_str(), nullptr, WRITE_TRACE, on_trace, this) != TCL_OK)
    throw Error(interp_result(interp_.get()));
}

WriteTrace::~WriteTrace() {
  // A no-op if the variable was unset meanwhile, which removes its traces.
  Tcl_UntraceVar2(interp_.get(), var_.c_str(), nullptr, WRITE_TRACE, on_trace, this);
}

char* WriteTrace::on_trace(void* self, Tcl_Interp*, const char*, const char*, int) noexcept {
  auto* trace = static_cast<WriteTrace*>(self);
  static char out_of_memory[] = "out of memory";
  try {
    try {
      trace->on_write_();
      return nullptr;
    } catch (const std::exception& e) {
      trace->error_ = e.what();
    } catch (...) {
      trace->error_ = "unknown C++ exception";
    }
    return trace->error_.data();
  } catch (...) {  // keeping the message failed too
    return out_of_memory;
  }
}

}  // namespace tcl
