// Platforms without a bridge: the window is shown, and no reader hears it.
#include "accessible/accessible.hpp"

namespace accessible {

std::unique_ptr<Bridge> connect(tcl::Interp&, std::vector<Element>) { return nullptr; }

}  // namespace accessible
