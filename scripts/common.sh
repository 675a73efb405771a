# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by scripts/run and scripts/test: installing what is missing and
# building. Everything here is safe to run again.

cd "$(dirname "${BASH_SOURCE[0]}")/.."
CF_BUILD_DIR=${CF_BUILD_DIR:-build}

# A package counts as present when Debian installed it or, for tools often
# installed another way (Node.js from NodeSource brings its own npm, which
# conflicts with Debian's), when its command is on the PATH.
cf_has_package() {
  case $1 in
  nodejs) command -v node >/dev/null && return 0 ;;
  npm | cmake) command -v "$1" >/dev/null && return 0 ;;
  esac
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Installs the Debian packages that are not installed yet (sudo when not root).
cf_install_packages() {
  local missing=() package
  for package in "$@"; do
    cf_has_package "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

CF_BUILD_PACKAGES=(build-essential cmake pkg-config libboost-dev libcmark-dev libdeflate-dev
  nlohmann-json3-dev zlib1g-dev libgtest-dev libwebp-dev nodejs npm chromium firefox-esr clang libclang-rt-14-dev
  clang-format python3 iproute2 cmark)
# What the tests alone run: Debian's EPUB validator (with the Java it needs).
CF_TEST_PACKAGES=(epubcheck)
CF_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64)
# What tools/ (the importer and the catalogue scripts) needs, for Debian's
# /usr/bin/python3 that their first lines name.
CF_TOOLS_PACKAGES=(python3-pil python3-fonttools python3-brotli)

# The test tools from package-lock.json, when node_modules is missing or older.
cf_npm_ci() {
  [ -f package.json ] || return 0
  if [ ! -f node_modules/.package-lock.json ] ||
    [ package-lock.json -nt node_modules/.package-lock.json ] ||
    [ package.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
  fi
}

# cf_build <dir> [cmake options...]: configure (once) and build. The packed
# library is compressed at release strength: these are the builds users run
# and CI checks (a plain "cmake -S . -B build" packs fast, for development).
cf_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCF_COMPRESSION=release "$@"
  cmake --build "$dir" -j"$(nproc)"
}
