# Sourced by build.sh, test.sh and fuzz.sh: when ccache is installed (setup.sh
# installs it), sets compiler_cache to the CMake options that compile through
# it, and points it at a cache the build folders share: paths below the
# checkout are hashed relative to it and the working folder is left out of
# the hash, so an object compiled with the same flags in another build folder
# (or another clone) is taken from the cache instead of compiled again.
# Builds with other flags (the sanitizer and fuzz builds) simply miss.
# CCACHE_DIR, CCACHE_BASEDIR and the others keep a value set before.
# Needs $root (the checkout).
compiler_cache=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvorin-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  # Four builds of about 300 objects each, with debug information.
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
  compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
