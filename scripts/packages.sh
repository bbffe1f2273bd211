# Debian packages, by purpose. Sourced by the other scripts.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev tcl8.6-dev tk8.6-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev python3 xvfb xauth xdotool fonts-wqy-microhei libx11-dev imagemagick tcl8.6 tk8.6)
# scripts/package-test, beyond the tests': cpack's shlibdeps needs dpkg-dev
# and file, then the two metadata validators.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream)
