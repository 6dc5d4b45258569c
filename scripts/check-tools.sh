# Sourced by ./run and ./test: stops with the apt-get line for whatever basic
# build tool is missing (the libraries are checked by CMake itself, from the
# same list, scripts/debian-packages).
. "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
if [ -n "$missing" ]; then
  echo "rodpump needs build tools that are not installed. Install them with:" >&2
  echo "  sudo apt-get install $(rodpump_packages program tests)" >&2
  exit 1
fi
jobs=$(nproc 2>/dev/null || echo 2)
