// The module's one entry (module.hpp).
#include "accessible/atk/module.hpp"
#include "accessible/atk/bridge.hpp"

#include <exception>

extern "C" void milmm_atk_connect(tcl::Interp& interp, const std::vector<accessible::Element>& elements,
                                  std::unique_ptr<accessible::Bridge>& bridge) {
  try {
    bridge = std::make_unique<accessible::atk::AtkBridge>(interp, elements);
  } catch (const std::exception&) {
    bridge.reset();  // the window goes on without a reader
  }
}
