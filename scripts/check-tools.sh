# Sourced by ./run and ./test: stops with the apt-get line for whatever basic
# build tool is missing (the libraries are checked by CMake itself).
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
if [ -n "$missing" ]; then
  echo "rodpump needs build tools that are not installed. Install them with:" >&2
  echo "  sudo apt-get install$missing libncurses-dev libgtest-dev libbenchmark-dev" >&2
  exit 1
fi
jobs=$(nproc 2>/dev/null || echo 2)
