// An entry's text as the Text pattern counts it: characters (code points,
// so a digit beyond the BMP is one), and where each unit a reader moves by
// begins. An entry is one line, so a line, a paragraph, a page and a run of
// one format are all the whole text.
#pragma once

#include "accessible/windows/uia.hpp"

#include <string>

namespace accessible::win {

class Characters {
 public:
  explicit Characters(const std::string& utf8);

  int length() const { return static_cast<int>(text_.size()); }
  // Whether a `unit` begins (or the text ends) at `at`.
  bool is_boundary(TextUnit unit, int at) const;
  // The first boundary of `unit` after `at`, or the length.
  int next(TextUnit unit, int at) const;
  // The last boundary of `unit` before `at`, or 0.
  int previous(TextUnit unit, int at) const;
  // Characters [first, last) in UTF-16.
  std::wstring utf16(int first, int last) const;

 private:
  std::u32string text_;
};

}  // namespace accessible::win
