#!/usr/bin/env bash
# Installs the Debian packages Tavro needs:
#   scripts/deps.sh          what builds and runs the player (./tavro.sh, the install);
#   scripts/deps.sh test     that and what builds and runs the tests (./test.sh);
#   scripts/deps.sh package  that and what builds and checks the Debian package
#                            (dpkg-buildpackage, lintian, the AppStream validator); the
#                            test list includes it, since the install tests build it;
#   scripts/deps.sh --list [test]   prints the list and installs nothing.
# Does nothing when they are all there already; uses sudo when not run as root. apt's
# own output goes to a log that is shown only when the install fails.
set -euo pipefail

# Building and running. The sound server is the desktop's own: the player speaks to it
# through the PulseAudio client library, which PipeWire's pulse server answers too (SDL is
# the fallback where none answers); the pulseaudio daemon is not wanted here.
run_packages=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev libgl-dev libxcb1-dev libxcb-shape0-dev libfontconfig-dev qt6-translations-l10n
  libopenmpt-dev libsndfile1-dev libsoxr-dev libpulse-dev libsdl2-dev
  desktop-file-utils shared-mime-info fonts-dejavu-core
)

# Testing: unit tests and benchmarks, the real program under Xvfb with window managers
# (icewm with its tray, openbox beside a stand-alone tray),
# a tray host (trayer: Debian 12 has no stalonetray), a session bus and a private sound
# server, gdbus to talk to the player on that bus, the sanitizer builds and the symbolizer
# that names their reports' frames (llvm: clang only recommends it), the layout check,
# and openmpt123, whose render the modules' sound is compared with.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-xserver-utils xclip imagemagick python3
  icewm openbox trayer dbus-daemon dbus-bin libglib2.0-bin
  pulseaudio pulseaudio-utils
  clang libclang-rt-14-dev clang-format llvm
  openmpt123
)

# Packaging: the Debian package's build (build-essential, which dpkg-buildpackage
# requires of every build, and debhelper's dh with its CMake build), its
# checks (lintian, AppStream's validator, the SVG icon drawn by librsvg) and a fresh
# Debian root to try it in.
package_packages=(
  build-essential debhelper dpkg-dev fakeroot lintian appstream librsvg2-bin debootstrap
)

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
packages=("${run_packages[@]}")
case "${1:-run}" in
  run) ;;
  test) packages+=("${test_packages[@]}" "${package_packages[@]}") ;;
  package) packages+=("${package_packages[@]}") ;;
  *) echo "usage: scripts/deps.sh [--list] [run|test|package]" >&2; exit 2 ;;
esac
if [ $list_only -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "scripts/deps.sh: these Debian packages are missing and sudo is not installed;" \
      "as root run: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
fi

echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
log=$(mktemp "${TMPDIR:-/tmp}/tavro-apt.XXXXXX")
if ! { "${as_root[@]}" apt-get update -q &&
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "scripts/deps.sh: apt-get failed; its whole output is in $log" >&2
  exit 1
fi
rm -f "$log"
