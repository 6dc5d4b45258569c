# Sourced by ./run and ./test with the package groups they need (program, or
# program tests): stops with the apt-get line of those groups when a basic
# build tool is missing (the libraries are checked by CMake itself, from the
# same list, scripts/debian-packages).  Sets jobs to the number of processors.
. "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
if [ -n "$missing" ]; then
  echo "rodpump needs build tools that are not installed. Install them with:" >&2
  echo "  sudo apt-get install $(rodpump_packages "$@")" >&2
  exit 1
fi
jobs=$(nproc 2>/dev/null || echo 2)
