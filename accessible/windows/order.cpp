#include "accessible/windows/order.hpp"

#include <windows.h>
#include <tk.h>
#include <tkPlatDecls.h>

namespace accessible::win {

void stack_in_reading_order(tcl::Interp& interp, const std::string& parent) {
  const tcl::Obj children = interp.call({"winfo", "children", parent});
  int count = 0;
  Tcl_Obj** paths = nullptr;
  if (Tcl_ListObjGetElements(nullptr, children.get(), &count, &paths) != TCL_OK) return;
  Tk_Window main = Tk_MainWindow(interp.get());
  HWND above = HWND_TOP;
  for (int i = 0; i < count; ++i) {
    const char* path = Tcl_GetString(paths[i]);
    Tk_Window child = Tk_NameToWindow(interp.get(), path, main);
    if (!child || Tk_IsTopLevel(child) || Tk_WindowId(child) == None) continue;
    HWND hwnd = Tk_GetHWND(Tk_WindowId(child));
    SetWindowPos(hwnd, above, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOREDRAW);
    above = hwnd;  // the next one goes just beneath this one
    stack_in_reading_order(interp, path);
  }
}

}  // namespace accessible::win
