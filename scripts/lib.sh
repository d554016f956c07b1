# Shared by scripts/run and scripts/test: installs what the build needs, then builds.
set -euo pipefail

QM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QM_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev zlib1g-dev libzstd-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fontconfig clang libclang-rt-dev
  dpkg-dev desktop-file-utils appstream groff-base dbus-daemon xdg-utils systemd
  parallel ncdu gdu)
# The Windows leg (scripts/test-windows): mingw-w64 cross compilers, zlib built for them,
# GoogleTest's sources, Wine, an X server for the window's tests, and wixl and msiinfo for the
# installer.
QM_WIN_PACKAGES=(cmake ninja-build googletest g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64
  util-linux xvfb unzip wixl msitools)
# scripts/check-names: clang-tidy and its replacement tool, and the cross compiler whose
# compile commands it reads for the native window.
QM_NAMES_PACKAGES=(clang-tidy clang-tools python3 python3-yaml cmake ninja-build
  g++-mingw-w64-x86-64 googletest libz-mingw-w64-dev)

qm_install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "error: missing packages (${missing[*]}); run as root or install sudo." >&2
      exit 1
    fi
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# qm_build DIR BUILD_TYPE [extra cmake args...]
qm_build() {
  local dir=$1 type=$2
  shift 2
  cmake -S "$QM_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
  cmake --build "$dir" --parallel "$(nproc)"
}
