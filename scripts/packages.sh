# Debian packages, by purpose. Sourced by the other scripts.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev tcl8.6-dev tk8.6-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev python3 xvfb xauth xdotool fonts-wqy-microhei)
# The Windows build (mingw-w64 cross compiler, Tcl/Tk and ICU from Debian's
# source packages) and its tests under Wine.
WINDOWS_PACKAGES=(cmake ninja-build make pkg-config g++-mingw-w64-x86-64-posix
  mingw-w64-x86-64-dev dpkg-dev wine wine64 xvfb xauth xdotool imagemagick zip unzip googletest)
