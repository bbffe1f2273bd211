// The order a reader walks the window in.
#pragma once

#include "accessible/model.hpp"

#include <string>

namespace accessible::win {

// Readers walk a window's child windows from the top of Windows' stacking
// order down (GW_CHILD, then GW_HWNDNEXT), and Tk 8.6 puts each new window
// on top of its siblings, so the walk would meet the widgets last made
// first. This stacks the child windows of `parent` and of all beneath it
// in the order Tk made them (`winfo children`), first on top: the order a
// sighted user reads them in. Tk's own order, which Tab follows, stays as
// it was; siblings here never overlap, so no pixel changes.
void stack_in_reading_order(const Model& model, const std::string& parent);

}  // namespace accessible::win
