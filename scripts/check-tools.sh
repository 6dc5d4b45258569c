# shellcheck shell=bash
# Sourced by ./run and ./test with the package groups they need (program, or
# program tests).  On a Debian machine dpkg tells which of the groups'
# packages are missing, and they are installed: with apt-get as root, through
# sudo otherwise.  Where that cannot be done, or dpkg is not there, it stops
# with the apt-get line of the packages when one is missing (dpkg) or when a
# basic build tool is missing (elsewhere).  CMake checks the libraries again,
# from the same list, scripts/debian-packages, and has the last word.  Sets
# jobs to the number of processors.
# shellcheck source=scripts/packages.sh
. "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
if command -v dpkg >/dev/null 2>&1; then
  # shellcheck disable=SC2046 # one word per package
  missing=$(rodpump_missing_packages $(rodpump_packages "$@"))
  if [ -n "$missing" ]; then
    case " $* " in
      *" tests "*) needed_by="building the program and its tests" ;;
      *) needed_by="building the program" ;;
    esac
    # shellcheck disable=SC2086 # one word per package
    rodpump_install_packages "$needed_by" $missing && status=0 || status=$?
    if [ "$status" = 2 ]; then
      echo "rodpump: cannot install $missing here: not root, and sudo is not there or asks for a password without a terminal to ask on." >&2
    fi
    # shellcheck disable=SC2086
    missing=$(rodpump_missing_packages $missing)
    if [ -n "$missing" ]; then
      echo "rodpump needs Debian packages that are not installed. Install them with:" >&2
      echo "  sudo apt-get install $missing" >&2
      exit 1
    fi
  fi
fi
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
if [ -n "$missing" ]; then
  echo "rodpump needs build tools that are not installed. Install them with:" >&2
  echo "  sudo apt-get install $(rodpump_packages "$@")" >&2
  exit 1
fi
# shellcheck disable=SC2034 # used by the scripts that source this one
jobs=$(nproc 2>/dev/null || echo 2)
