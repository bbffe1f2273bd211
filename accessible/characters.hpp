// Counting text as screen readers do, in characters (code points), and as
// Tcl 8.6 does, in UTF-16 units; and standard UTF-8 (tcl::Obj::utf8) as
// code points and back.
#pragma once

#include "tcl/tcl.hpp"

#include <string>
#include <string_view>

namespace accessible {

// Characters in the first `units` UTF-16 units of `text`; a lone
// surrogate is a character of its own.
int characters_in(const tcl::Obj& text, int units);
// UTF-16 units in the first `characters` characters of `text`.
int units_in(const tcl::Obj& text, int characters);

std::u32string code_points(std::string_view utf8);
std::string utf8_of(std::u32string_view text);

}  // namespace accessible
