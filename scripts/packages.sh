# Debian packages, by purpose. Sourced by the other scripts.
# libatk-bridge2.0-dev (with ATK and GLib): the screen-reader module.
# tcl-dev and tk-dev hold the unversioned tcl.pc and tk.pc that CMake asks
# for (the Windows build's Tcl installs those names too).
# libfontconfig-dev: fontconfig started on a thread of its own while Tk starts.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libicu-dev tcl8.6-dev tk8.6-dev tcl-dev tk-dev libx11-dev
  libatk-bridge2.0-dev libfontconfig-dev)
# The window's texts are Chinese: without a CJK font Tk draws boxes.
RUN_PACKAGES=(fonts-wqy-microhei)
# scripts/screenshot draws with Noto Sans CJK SC: WenQuanYi Micro Hei swaps
# the glyphs of U+21C4 and U+21C6.
SCREENSHOT_PACKAGES=(fonts-noto-cjk)
# xrdb (x11-xserver-utils) sets Xft.dpi for the display-scale test. The
# input method test: fcitx with pinyin, localedef's sources for zh_CN
# (locales), and core X fonts, without which Tk's input context for fcitx
# finds no font set for its preedit and is never created (xfonts-base).
# The screen-reader tests: the AT-SPI bus and registry (at-spi2-core), a
# client (python3-pyatspi), a private session bus (dbus-bin) and Orca
# itself; the desktop test's window manager (openbox) and its GTK 3 peer
# window (GTK 3 from Python). Never dbus-x11: with it, a program with no
# session bus starts one.
TEST_PACKAGES=(libgtest-dev libgmock-dev python3 xvfb xauth xdotool fonts-wqy-microhei libx11-dev imagemagick tcl8.6 tk8.6 valgrind
  x11-xserver-utils fcitx-bin fcitx-modules fcitx-pinyin fcitx-frontend-all fcitx-module-x11 locales xfonts-base
  at-spi2-core python3-pyatspi dbus-bin orca openbox python3-gi gir1.2-gtk-3.0)
# The wayland stage: GNOME's compositor, headless, its Xwayland, and a
# session bus for each (dbus-run-session).
WAYLAND_PACKAGES=(mutter xwayland dbus-bin)
# Unversioned: clang 14 on Debian 12, 19 on Debian 13.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# bench/: Google Benchmark, Xlib for the first-paint probe, wish for the
# Tk baselines; an AT-SPI session and Orca for bench/run-a11y-cost; XTest
# for the key-to-result probe and GTK 3 from Python for its peer window
# (bench/run-key-latency).
BENCH_PACKAGES=(libbenchmark-dev libx11-dev libxext-dev libxtst-dev python3 xvfb tk8.6 fonts-wqy-microhei
  at-spi2-core dbus-bin orca python3-gi gir1.2-gtk-3.0)
# scripts/package-test, beyond the tests': cpack's shlibdeps needs dpkg-dev
# and file, then the two metadata validators, lintian, hardening-check
# (devscripts) and diffoscope, which names what differs between two builds;
# xprop (x11-utils) reads the running window's WM_CLASS.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream lintian devscripts diffoscope-minimal x11-utils)
# The Windows build (mingw-w64 cross compiler, Tcl/Tk and ICU from Debian's
# source packages), its icon (librsvg2-bin, icoutils), its installer (nsis)
# and their tests under Wine (xprop from x11-utils, zh_CN from locales); the
# fonts are Wine's too. Wine's own headers (libwine-dev) declare UI
# Automation's client interfaces, which mingw-w64's lack.
WINDOWS_PACKAGES=(cmake ninja-build make pkg-config g++-mingw-w64-x86-64-posix
  mingw-w64-x86-64-dev dpkg-dev wine wine64 xvfb xauth xdotool imagemagick zip unzip
  googletest python3 fonts-wqy-microhei librsvg2-bin icoutils nsis x11-utils locales libwine-dev)
# The Debian 13 lane (scripts/debian13) makes its root with mmdebstrap. The
# root gets the suite's lists and, for the Windows package's screen-reader
# tests under Wine 10, DEBIAN13_WINE (installed there, not here).
DEBIAN13_PACKAGES=(mmdebstrap)
DEBIAN13_WINE=(wine wine64 unzip xdotool x11-utils)
