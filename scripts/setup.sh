#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine; does nothing
# for packages that are already there. Run as root or with sudo at hand.
# Then fetches the source of libdeflate that the DLL build compiles.
set -euo pipefail

packages=(
  cmake make g++ zlib1g-dev googletest libgtest-dev libbenchmark-dev libpng-dev pngcheck
  libdeflate-dev libacl1-dev acl attr
  g++-mingw-w64-i686 g++-mingw-w64-i686-win32 mingw-w64-i686-dev binutils-mingw-w64-i686 libz-mingw-w64-dev
  wine wine32:i386 xvfb xauth icoutils imagemagick python3-pil pkgconf
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # wine32 is a 32-bit package: it needs the i386 architecture.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

"${as_root[@]}" bash "$(dirname "$0")/fetch-libdeflate-source.sh"
