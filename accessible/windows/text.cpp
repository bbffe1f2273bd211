// The Object's Text pattern: an entry's text, its caret as the selection,
// and ranges of it (range.cpp).
#include "accessible/windows/object.hpp"

#include "accessible/windows/characters.hpp"
#include "accessible/windows/range.hpp"

namespace accessible::win {

namespace {
constexpr int SINGLE_SELECTION = 1;  // SupportedTextSelection_Single
}

HRESULT Object::GetSelection(SAFEARRAY** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    // With nothing selected, the caret, as an empty range where it is.
    accessible::Range selected = model().selection(*element_);
    if (selected.start == selected.end) selected.start = selected.end = model().caret(*element_);
    *out = array_of(TextRange::make(self(), selected.start, selected.end));
    return *out ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT Object::GetVisibleRanges(SAFEARRAY** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  // The entry is wide enough for what a unit converter is given: all of it.
  return guarded([&] {
    *out = array_of(TextRange::make(self(), 0, model().length(*element_)));
    return *out ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT Object::RangeFromChild(IRawElementProviderSimple*, ITextRangeProvider** out) {
  if (out) *out = nullptr;
  return host_ ? E_INVALIDARG : uia::ELEMENT_NOT_AVAILABLE;  // an entry has no children
}

HRESULT Object::RangeFromPoint(UiaPoint point, ITextRangeProvider** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    const int x = static_cast<int>(point.x) - origin.x;
    // The character whose box holds the point, else the nearest end.
    const int length = model().length(*element_);
    int at = 0;
    while (at < length) {
      const Box box = model().character_box(*element_, at);
      if (x < box.x + box.width) break;
      ++at;
    }
    *out = TextRange::make(self(), at, at).release();
    return S_OK;
  });
}

HRESULT Object::get_DocumentRange(ITextRangeProvider** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    *out = TextRange::make(self(), 0, model().length(*element_)).release();
    return S_OK;
  });
}

HRESULT Object::get_SupportedTextSelection(int* out) {
  if (!out) return E_POINTER;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  *out = SINGLE_SELECTION;
  return S_OK;
}

}  // namespace accessible::win
