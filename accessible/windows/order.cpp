#include "accessible/windows/order.hpp"

#include <windows.h>

namespace accessible::win {

void stack_in_reading_order(const Model& model, const std::string& parent) {
  HWND above = HWND_TOP;
  for (const Model::Child& child : model.children(parent)) {
    HWND hwnd = reinterpret_cast<HWND>(child.native);
    SetWindowPos(hwnd, above, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOREDRAW);
    above = hwnd;  // the next one goes just beneath this one
    stack_in_reading_order(model, child.path);
  }
}

}  // namespace accessible::win
