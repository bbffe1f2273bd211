// A span of an entry's text for UI Automation's Text pattern: two offsets
// in characters into the entry's text as it is when asked. It holds its
// entry's Object, and answers "not available" once that is disconnected.
#pragma once

#include "accessible/windows/object.hpp"

namespace accessible::win {

class TextRange final : public ITextRangeProvider, public Counted<TextRange> {
 public:
  static ComPtr<TextRange> make(const ComPtr<Object>& owner, int start, int end);
  TextRange(ComPtr<Object> owner, int start, int end) : owner_(std::move(owner)), start_(start), end_(end) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release_ref(); }

  // ITextRangeProvider
  HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** out) override;
  HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* same) override;
  HRESULT STDMETHODCALLTYPE CompareEndpoints(Endpoint endpoint, ITextRangeProvider* target,
                                             Endpoint target_endpoint, int* difference) override;
  HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) override;
  HRESULT STDMETHODCALLTYPE FindAttribute(int attribute, VARIANT value, BOOL backward,
                                          ITextRangeProvider** out) override;
  HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignore_case, ITextRangeProvider** out) override;
  HRESULT STDMETHODCALLTYPE GetAttributeValue(int attribute, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) override;
  HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** element) override;
  HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) override;
  HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) override;
  HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(Endpoint endpoint, TextUnit unit, int count, int* moved) override;
  HRESULT STDMETHODCALLTYPE MoveEndpointByRange(Endpoint endpoint, ITextRangeProvider* target,
                                                Endpoint target_endpoint) override;
  HRESULT STDMETHODCALLTYPE Select() override;
  HRESULT STDMETHODCALLTYPE AddToSelection() override;
  HRESULT STDMETHODCALLTYPE RemoveFromSelection() override;
  HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL align_to_top) override;
  HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** children) override;

 private:
  // The range behind `other`, if it is one of this entry's.
  TextRange* same_entry(ITextRangeProvider* other) const;
  int& endpoint(Endpoint which) { return which == Endpoint::start ? start_ : end_; }
  // The offsets kept within the text as it is now.
  void clamp(int length);

  ComPtr<Object> owner_;
  int start_, end_;
};

// An array of one range, as GetSelection and GetVisibleRanges give it.
SAFEARRAY* array_of(ComPtr<TextRange> range);

}  // namespace accessible::win
