// Platforms without a bridge: the window is shown, and no reader hears it.
#include "window/accessible.hpp"

namespace accessible {

std::unique_ptr<Bridge> connect(tcl::Interp&, std::vector<Element>) { return nullptr; }

}  // namespace accessible
