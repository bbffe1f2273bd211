# Debian packages, by purpose. Sourced by the other scripts.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev tcl8.6-dev tk8.6-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev python3 xvfb xauth xdotool fonts-wqy-microhei)
# scripts/package-test: cpack's shlibdeps needs dpkg-dev and file; the
# metadata validators; and an X server with xdotool and wish to drive milmm.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream xvfb xauth xdotool tk8.6)
