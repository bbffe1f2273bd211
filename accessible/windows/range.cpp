#include "accessible/windows/range.hpp"

#include "accessible/windows/characters.hpp"

#include <algorithm>
#include <memory>

namespace accessible::win {

namespace {

// Asked of a range to find the TextRange behind it; no other object has it.
constexpr IID IID_Range = {0x6d1f3a52, 0x0b7e, 0x4c4e, {0x9a, 0x51, 0x2f, 0x7d, 0x3c, 0x18, 0xe4, 0x90}};

bool spans_whole_text(TextUnit unit) { return unit != TextUnit::character && unit != TextUnit::word; }

// Moves `at` by `count` boundaries of `unit` within `text`; gives how many
// it moved. `last` is the furthest it may go forward.
int move_by(const Characters& text, TextUnit unit, int& at, int count, int last) {
  int moved = 0;
  for (; count > 0 && at < last; --count, ++moved) at = std::min(text.next(unit, at), last);
  for (; count < 0 && at > 0; ++count, --moved) at = text.previous(unit, at);
  return moved;
}

}  // namespace

SAFEARRAY* array_of(ComPtr<TextRange> range) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
  if (!array) return nullptr;
  LONG index = 0;
  SafeArrayPutElement(array, &index, static_cast<IUnknown*>(range.get()));  // takes its own reference
  return array;
}

ComPtr<TextRange> TextRange::make(const ComPtr<Object>& owner, int start, int end) {
  return ComPtr<TextRange>(std::make_unique<TextRange>(owner, start, std::max(start, end)).release());
}

HRESULT TextRange::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_TextRangeProvider || iid == IID_Range) {
    *out = static_cast<ITextRangeProvider*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

TextRange* TextRange::same_entry(ITextRangeProvider* other) const {
  if (!other) return nullptr;
  void* found = nullptr;
  if (FAILED(other->QueryInterface(IID_Range, &found)) || !found) return nullptr;
  auto* range = static_cast<TextRange*>(static_cast<ITextRangeProvider*>(found));
  range->Release();  // still held by the caller
  return range->owner_.get() == owner_.get() ? range : nullptr;
}

void TextRange::clamp(int length) {
  start_ = std::clamp(start_, 0, length);
  end_ = std::clamp(end_, start_, length);
}

HRESULT TextRange::Clone(ITextRangeProvider** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  *out = make(owner_, start_, end_).release();
  return S_OK;
}

HRESULT TextRange::Compare(ITextRangeProvider* other, BOOL* same) {
  if (!same) return E_POINTER;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  const TextRange* range = same_entry(other);
  *same = range && range->start_ == start_ && range->end_ == end_;
  return S_OK;
}

HRESULT TextRange::CompareEndpoints(Endpoint endpoint, ITextRangeProvider* target, Endpoint target_endpoint,
                                int* difference) {
  if (!difference) return E_POINTER;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  TextRange* range = same_entry(target);
  if (!range) return E_INVALIDARG;
  *difference = this->endpoint(endpoint) - range->endpoint(target_endpoint);
  return S_OK;
}

HRESULT TextRange::ExpandToEnclosingUnit(TextUnit unit) {
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    const Characters text(owner_->model().text(owner_->element()));
    clamp(text.length());
    if (spans_whole_text(unit)) {
      start_ = 0;
      end_ = text.length();
    } else {
      if (!text.is_boundary(unit, start_)) start_ = text.previous(unit, start_);
      end_ = text.next(unit, start_);
    }
    return S_OK;
  });
}

HRESULT TextRange::FindAttribute(int, VARIANT, BOOL, ITextRangeProvider** out) {
  if (!out) return E_POINTER;
  *out = nullptr;  // one format throughout: nothing differs
  return owner_->connected() ? S_OK : uia::ELEMENT_NOT_AVAILABLE;
}

HRESULT TextRange::FindText(BSTR wanted, BOOL backward, BOOL ignore_case, ITextRangeProvider** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  if (!wanted) return E_INVALIDARG;
  return guarded([&] {
    const Characters text(owner_->model().text(owner_->element()));
    const Characters needle(utf8(wanted));
    clamp(text.length());
    auto fold = [&](std::wstring s) {
      if (ignore_case && !s.empty()) CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
      return s;
    };
    const std::wstring want = fold(needle.utf16(0, needle.length()));
    const int last = end_ - needle.length();
    for (int i = 0; i <= last - start_; ++i) {
      const int at = backward ? last - i : start_ + i;
      if (fold(text.utf16(at, at + needle.length())) == want) {
        *out = make(owner_, at, at + needle.length()).release();
        break;
      }
    }
    return S_OK;
  });
}

HRESULT TextRange::GetAttributeValue(int, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  // No attribute is told: UIA's own "not supported" value says so.
  const Uia* functions = Uia::loaded();
  if (functions && functions->GetReservedNotSupportedValue &&
      SUCCEEDED(functions->GetReservedNotSupportedValue(&out->punkVal)))
    out->vt = VT_UNKNOWN;
  return S_OK;
}

HRESULT TextRange::GetBoundingRectangles(SAFEARRAY** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    const Characters text(owner_->model().text(owner_->element()));
    clamp(text.length());
    // One line, so one rectangle, from the first character to the last;
    // none for an empty range.
    const bool empty = start_ == end_;
    *out = SafeArrayCreateVector(VT_R8, 0, empty ? 0 : 4);
    if (!*out) return E_OUTOFMEMORY;
    if (empty) return S_OK;
    const Box first = owner_->model().character_box(owner_->element(), start_);
    const Box last = owner_->model().character_box(owner_->element(), end_ - 1);
    POINT origin{0, 0};
    ClientToScreen(owner_->hwnd(), &origin);
    const double rectangle[] = {double(origin.x + first.x), double(origin.y + first.y),
                                double(last.x + last.width - first.x), double(std::max(first.height, last.height))};
    for (LONG i = 0; i < 4; ++i) SafeArrayPutElement(*out, &i, const_cast<double*>(&rectangle[i]));
    return S_OK;
  });
}

HRESULT TextRange::GetEnclosingElement(IRawElementProviderSimple** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  *out = owner_->provider();
  (*out)->AddRef();
  return S_OK;
}

HRESULT TextRange::GetText(int max_length, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    const Characters text(owner_->model().text(owner_->element()));
    clamp(text.length());
    std::wstring part = text.utf16(start_, end_);
    if (max_length >= 0 && part.size() > static_cast<std::size_t>(max_length)) part.resize(max_length);
    *out = bstr(part);
    return S_OK;
  });
}

HRESULT TextRange::Move(TextUnit unit, int count, int* moved) {
  if (!moved) return E_POINTER;
  *moved = 0;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    const Characters text(owner_->model().text(owner_->element()));
    clamp(text.length());
    if (spans_whole_text(unit)) unit = TextUnit::document;
    const bool empty = start_ == end_;
    if (!empty && !text.is_boundary(unit, start_)) start_ = text.previous(unit, start_);
    // A range that holds a unit moves to the start of another, never to
    // the end of the text, where no unit begins.
    const int last = empty ? text.length() : text.previous(unit, text.length());
    *moved = move_by(text, unit, start_, count, unit == TextUnit::document && !empty ? 0 : last);
    end_ = empty ? start_ : text.next(unit, start_);
    return S_OK;
  });
}

HRESULT TextRange::MoveEndpointByUnit(Endpoint which, TextUnit unit, int count, int* moved) {
  if (!moved) return E_POINTER;
  *moved = 0;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    const Characters text(owner_->model().text(owner_->element()));
    clamp(text.length());
    if (spans_whole_text(unit)) unit = TextUnit::document;
    *moved = move_by(text, unit, endpoint(which), count, text.length());
    // An endpoint moved past the other takes it along.
    if (start_ > end_) (which == Endpoint::start ? end_ : start_) = endpoint(which);
    return S_OK;
  });
}

HRESULT TextRange::MoveEndpointByRange(Endpoint which, ITextRangeProvider* target, Endpoint target_endpoint) {
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  TextRange* range = same_entry(target);
  if (!range) return E_INVALIDARG;
  endpoint(which) = range->endpoint(target_endpoint);
  if (start_ > end_) (which == Endpoint::start ? end_ : start_) = endpoint(which);
  return S_OK;
}

HRESULT TextRange::Select() {
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    // The caret goes to the range's end, as a selection made with the
    // keyboard leaves it.
    Model& model = owner_->model();
    model.set_selection(owner_->element(), {start_, end_});
    model.set_caret(owner_->element(), end_);
    return S_OK;
  });
}

// An entry has one selection.
HRESULT TextRange::AddToSelection() { return owner_->connected() ? uia::INVALID_OPERATION : uia::ELEMENT_NOT_AVAILABLE; }
HRESULT TextRange::RemoveFromSelection() {
  return owner_->connected() ? uia::INVALID_OPERATION : uia::ELEMENT_NOT_AVAILABLE;
}

HRESULT TextRange::ScrollIntoView(BOOL) { return owner_->connected() ? S_OK : uia::ELEMENT_NOT_AVAILABLE; }

HRESULT TextRange::GetChildren(SAFEARRAY** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!owner_->connected()) return uia::ELEMENT_NOT_AVAILABLE;
  *out = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace accessible::win
