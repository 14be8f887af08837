# Sourced by the scripts (". scripts/lib.sh"): what more than one of them needs, written
# once. Defines functions and one variable, transformacja_root (the source tree); runs
# nothing.

transformacja_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# as_root COMMAND...: runs COMMAND as root, through sudo unless this is root already.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# The project's version, as project() in CMakeLists.txt states it (CMake checks the
# changelog, the AppStream entry and the manual pages against the same one).
project_version() {
  local version
  version=$(sed -n 's/^project(transformacja VERSION \([0-9.]*\).*/\1/p' "$transformacja_root/CMakeLists.txt")
  [ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; return 1; }
  echo "$version"
}

# install_cmake_library WHAT PREFIX BUILD_DIR SOURCE_DIR [CMAKE_ARGS...]: configures,
# builds and installs another project's CMake build, Release and static, from SOURCE_DIR
# into PREFIX, saying so as WHAT; the marker PREFIX/.complete is written last, so that
# a build cut short is done again, and a complete one is not.
install_cmake_library() {
  local what=$1 prefix=$2 build=$3 source=$4
  shift 4
  if [ -f "$prefix/.complete" ]; then return; fi
  echo "$what: building into $prefix" >&2
  rm -rf "$prefix" "$build"
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
  cmake --install "$build" >/dev/null
  rm -rf "$build"
  touch "$prefix/.complete"
}

# The source version of the libhwy-dev the builds compile against: the Highway built
# from Debian's source for each system is that version.
highway_version() { dpkg-query -W -f='${source:Version}' libhwy-dev; }

# The options of every Highway build from Debian's source: the library alone, static.
highway_cmake_options() {
  printf '%s\n' -DHWY_FORCE_STATIC_LIBS=ON -DBUILD_TESTING=OFF -DHWY_ENABLE_TESTS=OFF \
         -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF
}

# linux_configure PRESET [CMAKE_ARGS...]: configures the Linux build of PRESET against the
# static Highway of scripts/build-highway.
linux_configure() {
  local preset=$1 highway
  shift
  highway=$("$transformacja_root/scripts/build-highway" | tail -n 1)
  cmake --preset "$preset" -Dhwy_DIR="$highway/lib/cmake/hwy" "$@"
}

# The folder of the libraries built for Windows and the shared Wine prefix, outside the
# source tree and shared by every checkout of the machine.
windows_cache() { echo "${TRANSFORMACJA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/transformacja-windows}"; }

# wine_environment [PREFIX]: exports the environment every Windows program here runs
# under Wine in: the prefix PREFIX (default: $WINEPREFIX, else the shared one), 64-bit,
# Wine's diagnostics off, and no Mono or Gecko (nothing here needs them, and their
# installers would ask).
wine_environment() {
  export WINEPREFIX=${1:-${WINEPREFIX:-$(windows_cache)/wine-prefix}}
  export WINEARCH=win64
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
}

# The toolchain file of every build for Windows: the project's and its libraries'.
windows_toolchain() { echo "$transformacja_root/cmake/mingw-w64-x86_64.cmake"; }

# The version of the installed cross compiler; a library in the cache is built again
# whenever it changes.
mingw_compiler_version() { dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix; }

# mingw_runtime_dirs BUILD_DIR: the folders of the compiler's runtime DLLs, one a line,
# as the Windows build in BUILD_DIR found them when it was configured.
mingw_runtime_dirs() {
  local list=$1/windows-runtime-dirs.txt
  [ -f "$list" ] || { echo "no $list: configure the Windows build first" >&2; return 1; }
  cat "$list"
}
