#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the player need, when any is missing.
# As root it runs apt-get itself; otherwise it prints the one command to run and stops.
set -eu
packages=(
  cmake ninja-build g++ pkg-config make
  qt6-base-dev qt6-translations-l10n libgl-dev qt6-tools-dev qt6-l10n-tools
  libsdl2-dev libsndfile1-dev libfluidsynth-dev libpng-dev timgm6mb-soundfont fluid-soundfont-gm
  fonts-ipafont-gothic
  genisoimage fuseiso
  xvfb x11-utils xdotool imagemagick at-spi2-core python3-pyatspi dbus-daemon
  desktop-file-utils appstream dpkg-dev xdg-utils
  libcdio-dev libiso9660-dev
  bubblewrap lintian weston qt6-wayland
  stress-ng
  playerctl systemd mame-tools sox xclip liblzma-dev libflac-dev zlib1g-dev
)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}"
  echo "Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt (an unattended upgrade, a second setup) may hold the package lock: wait for it.
lock_wait=(-o DPkg::Lock::Timeout=300)
if fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1; then
  echo "Another package manager is running; waiting up to 5 minutes for it to finish..."
fi
apt-get "${lock_wait[@]}" update -qq
apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
