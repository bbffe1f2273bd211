// Prints the folder of Tk's scripts ($tk_library) of the Tk this program
// links, which is the Tk milmm links, so that the start-failure tests change
// or hide the scripts that milmm would load. Needs a display, as Tk_Init
// does; exits 1 with Tk's message when Tk cannot start.
#include <tcl.h>
#include <tk.h>

#include <cstdio>

int main(int, char** argv) {
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp* interp = Tcl_CreateInterp();
  int status = 1;
  if (Tcl_Init(interp) == TCL_OK && Tk_Init(interp) == TCL_OK) {
    if (const char* library = Tcl_GetVar(interp, "tk_library", TCL_GLOBAL_ONLY)) {
      std::printf("%s\n", library);
      status = 0;
    }
  }
  if (status != 0) std::fprintf(stderr, "tk_library: %s\n", Tcl_GetStringResult(interp));
  Tcl_DeleteInterp(interp);
  return status;
}
