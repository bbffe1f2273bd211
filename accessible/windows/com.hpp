// What every COM object here needs: a counted reference, text as Windows
// wants it, and a guard that keeps C++ exceptions out of a COM caller.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace accessible::win {

// A counted COM reference; the one way this code holds an interface.
template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  // Takes over a reference already counted for it (a fresh object, an out
  // parameter).
  explicit ComPtr(T* owned) noexcept : ptr_(owned) {}
  ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() {
    if (ptr_) ptr_->Release();
  }

  T* get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  // Where a function writes a new reference; drops the one held before.
  T** put() noexcept {
    *this = ComPtr();
    return &ptr_;
  }
  // Hands the reference to a caller's out parameter.
  T* release() noexcept { return std::exchange(ptr_, nullptr); }

 private:
  T* ptr_ = nullptr;
};

// The reference count every object here keeps: starts at 1 for its maker
// (made with std::make_unique, then released), and the last Release ends
// it.
template <class Self>
class Counted {
 protected:
  ULONG add_ref() noexcept { return ++references_; }
  ULONG release_ref() noexcept {
    const ULONG left = --references_;
    if (left == 0) std::unique_ptr<Self> last(static_cast<Self*>(this));
    return left;
  }

 private:
  ULONG references_ = 1;  // one thread: the window's
};

// UTF-8 and UTF-16, as Windows wants its text.
std::wstring utf16(const std::string& utf8);
std::string utf8(const wchar_t* utf16);
// A new BSTR of `text`, for a caller to free.
BSTR bstr(const std::string& text);
BSTR bstr(const std::wstring& text);

// Runs `answer` for a COM caller: a Tcl error or any other exception
// becomes E_FAIL, never an unwinding through the caller's frames.
template <class Answer>
HRESULT guarded(Answer answer) noexcept {
  try {
    return answer();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

}  // namespace accessible::win
