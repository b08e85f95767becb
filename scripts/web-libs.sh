#!/usr/bin/env bash
# Builds the libraries the browser build links, as static WebAssembly libraries, from Debian's own
# source packages with Debian's emscripten. Nothing is fetched from anywhere but the Debian archive
# the machine already uses: emscripten's "ports" would download from the internet, so none is used.
#
# The sources come through `apt-get source` with a private apt configuration (its own sources
# list, lists and cache), so the system's package lists stay as they are. Every library lands in
# one prefix under the cache, one stamp per package version, so a second run only checks stamps.
#
# Usage: scripts/web-libs.sh            prints the prefix on its last line
# Env:   SHOPVALE_WEB_CACHE (default ${XDG_CACHE_HOME:-$HOME/.cache}/shopvale-web)
set -euo pipefail

cache="${SHOPVALE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/shopvale-web}"
jobs="${JOBS:-$(nproc)}"
emver="$(dpkg-query -W -f='${Version}' emscripten)"
# The prefix changes with the compiler: libraries built by another emscripten are not reused.
prefix="$cache/emscripten-${emver//[^A-Za-z0-9.+-]/_}"
src_root="$cache/src"
apt_root="$cache/apt"
mkdir -p "$prefix/include" "$prefix/lib" "$src_root" "$apt_root"
# emscripten's JavaScript optimiser needs acorn, which Debian ships in its own Node.js folder.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

log() { echo "web-libs: $*" >&2; }

# --- the private apt configuration -------------------------------------------------------------
# Same archive and suite as the machine's own configuration; only the deb-src line is new.
archive_and_suite() {
  local uri suite
  uri="$(grep -h -m1 -E '^\s*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' || true)"
  suite="$(grep -h -m1 -E '^\s*Suites:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' || true)"
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    read -r uri suite < <(awk '$1 == "deb" && $2 !~ /^\[/ {print $2, $3; exit}' /etc/apt/sources.list)
  fi
  if [ -z "$suite" ]; then suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"; fi
  echo "${uri:-http://deb.debian.org/debian} $suite"
}
read -r archive suite < <(archive_and_suite)
mkdir -p "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$apt_root/sources.list.d"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $suite main" \
  > "$apt_root/sources.list"
apt_private=(-o "Dir::State::Lists=$apt_root/lists" -o "Dir::Etc::SourceList=$apt_root/sources.list"
  -o "Dir::Etc::SourceParts=$apt_root/sources.list.d" -o "Dir::Cache=$apt_root/cache"
  -o "APT::Sandbox::User=root")
if ! ls "$apt_root/lists/"*Sources* >/dev/null 2>&1; then
  log "reading the source index of $archive $suite"
  apt-get "${apt_private[@]}" update >&2
fi

source_version() {
  apt-cache "${apt_private[@]}" showsrc "$1" | awk '/^Version:/ {print $2; exit}'
}

# Unpacks the source package once (without its build dependencies) and prints its folder.
fetch_source() {
  local pkg="$1" version="$2" dir="$src_root/${1}_${2//:/_}"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    log "apt-get source $pkg=$version"
    (cd "$dir" && apt-get "${apt_private[@]}" source --download-only "$pkg=$version" >&2 &&
      dpkg-source --no-check -x ./*.dsc tree >&2)
    touch "$dir/.unpacked"
  fi
  echo "$dir/tree"
}

# Runs the build function for a package unless its stamp says this version, built this way
# (the stamp carries a hash of the build function and of the shared flags), is in the prefix.
build_package() {
  local pkg="$1" fn="$2" version stamp tree recipe
  version="$(source_version "$pkg")"
  [ -n "$version" ] || { log "no source package $pkg in $archive $suite"; exit 1; }
  recipe="$( (declare -f "$fn" emcmake_build; echo "$exceptions") | sha1sum | cut -c1-10)"
  stamp="$prefix/stamps/${pkg}_${version//:/_}_$recipe"
  if [ -f "$stamp" ]; then log "$pkg $version: cached"; return; fi
  tree="$(fetch_source "$pkg" "$version")"
  log "$pkg $version: building with $jobs jobs"
  local start=$SECONDS
  "$fn" "$tree" "$src_root/build-$pkg" >&2
  mkdir -p "$prefix/stamps" && touch "$stamp"
  log "$pkg $version: built in $((SECONDS - start))s"
}

emcmake_build() {  # tree build-dir [cmake args...] -- [targets...]
  local tree="$1" build="$2"; shift 2
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  rm -rf "$build"
  emcmake cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "${args[@]}"
  if [ "${#targets[@]}" -gt 0 ]; then
    cmake --build "$build" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build "$build" -j "$jobs" && cmake --install "$build"
  fi
}

build_sdl2() {
  emcmake_build "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
}

build_bullet() {
  # Only the three libraries the game links; the demos and extras are left out.
  emcmake_build "$1" "$2" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
    -- BulletDynamics BulletCollision LinearMath
  local lib
  for lib in BulletDynamics BulletCollision LinearMath; do
    cp "$(find "$2" -name "lib$lib.a" | head -1)" "$prefix/lib/"
  done
  mkdir -p "$prefix/include/bullet"
  (cd "$1/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
}

build_recast() {
  emcmake_build "$1" "$2" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF
}

# fmt and spdlog throw (a bad format string), so they carry the game's exception support:
# WebAssembly's own exceptions, which cost nothing until one is thrown.
exceptions=-fwasm-exceptions
build_fmt() {
  emcmake_build "$1" "$2" -DFMT_TEST=OFF -DFMT_DOC=OFF -DCMAKE_CXX_FLAGS="$exceptions"
}

build_spdlog() {
  emcmake_build "$1" "$2" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF \
    -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="$exceptions" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix"
}

# Dear ImGui ships no build of its own: the core and the SDL2 and OpenGL 3 backends (the latter
# speaks OpenGL ES 3, that is WebGL 2, under emscripten) become one static library.
build_imgui() {
  local tree="$1" build="$2"
  rm -rf "$build" && mkdir -p "$build"
  local files=(imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp
    backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp)
  local f objs=()
  for f in "${files[@]}"; do
    objs+=("$build/$(basename "$f" .cpp).o")
    em++ -O2 -std=c++17 -DIMGUI_IMPL_OPENGL_ES3 -I"$tree" -I"$prefix/include" \
      -I"$prefix/include/SDL2" -sUSE_SDL=0 -c "$tree/$f" -o "$build/$(basename "$f" .cpp).o" &
  done
  wait
  emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  mkdir -p "$prefix/include/imgui/backends"
  cp "$tree"/*.h "$prefix/include/imgui/"
  cp "$tree"/backends/imgui_impl_sdl.h "$tree"/backends/imgui_impl_opengl3*.h \
    "$prefix/include/imgui/backends/"
}

build_package libsdl2 build_sdl2
build_package fmtlib build_fmt
build_package spdlog build_spdlog
build_package bullet build_bullet
build_package recastnavigation build_recast
build_package imgui build_imgui

# Header-only libraries come from the Debian -dev packages the native build installs; they are
# copied so the browser build never puts the system's /usr/include on its search path.
copy_headers() {
  local what
  for what in "$@"; do
    [ -e "/usr/include/$what" ] || { log "missing /usr/include/$what (install-deps.sh)"; exit 1; }
    rm -rf "$prefix/include/$what" && cp -r "/usr/include/$what" "$prefix/include/$what"
  done
}
copy_headers glm nlohmann stb asio asio.hpp

# The screenshots' PNG writer: Debian's libstb compiles it into its shared library; here it is
# compiled from the same header into a static one.
stb_stamp="$prefix/stamps/stb_$(dpkg-query -W -f='${Version}' libstb-dev | tr ':' '_')"
if [ ! -f "$stb_stamp" ]; then
  mkdir -p "$src_root/build-stb"
  printf '#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' \
    > "$src_root/build-stb/stb_image_write.c"
  emcc -O2 -I"$prefix/include/stb" -c "$src_root/build-stb/stb_image_write.c" \
    -o "$src_root/build-stb/stb_image_write.o"
  emar rcs "$prefix/lib/libstb.a" "$src_root/build-stb/stb_image_write.o"
  touch "$stb_stamp"
fi
log "libraries ready in $prefix"
echo "$prefix"
