# Debian packages, by purpose. Sourced by the other scripts.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev tcl8.6-dev tk8.6-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev python3 xvfb xauth xdotool fonts-wqy-microhei libx11-dev imagemagick tcl8.6 tk8.6 xclip valgrind)
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
