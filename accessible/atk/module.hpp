// The seam between milmm and its AT-SPI module (milmm-atk.so), which the
// program loads after its window's first paint when an accessibility bus
// can be reached (loader.cpp). The module links ATK,
// atk-bridge and GLib; milmm itself links none of them, so a start without
// a screen reader costs nothing of theirs. The module uses the window's own
// code (accessible::Model, tcl::) from the program, which exports it.
#pragma once

#include "accessible/accessible.hpp"

#include <memory>
#include <vector>

// The module's one entry, looked up by this name: connects `elements` of the
// window of `interp` to AT-SPI and leaves the connection in `bridge`, or
// leaves `bridge` empty if it could not start. Never throws.
#define MILMM_ATK_CONNECT "milmm_atk_connect"
extern "C" void milmm_atk_connect(tcl::Interp& interp, const std::vector<accessible::Element>& elements,
                                  std::unique_ptr<accessible::Bridge>& bridge);
