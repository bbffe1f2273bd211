# Debian packages, by purpose. Sourced by the other scripts.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev tcl8.6-dev tk8.6-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev python3 xvfb xauth xdotool fonts-wqy-microhei libx11-dev imagemagick tcl8.6 tk8.6)
# bench/: Google Benchmark, Xlib for the first-paint probe, wish for the
# Tk baselines.
BENCH_PACKAGES=(libbenchmark-dev libx11-dev libxext-dev python3 xvfb tk8.6 fonts-wqy-microhei)
