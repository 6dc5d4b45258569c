# shellcheck shell=bash
# Sourced: rodpump_packages GROUP... prints the Debian packages of the given
# groups (program, tests, ci) from the one list, scripts/debian-packages.
rodpump_package_list="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/debian-packages"
rodpump_packages() {
  awk -v groups=" $* " '!/^#/ && NF >= 2 && index(groups, " " $2 " ") { print $1 }' \
    "$rodpump_package_list" | tr '\n' ' ' | sed 's/ $//'
}

# rodpump_missing_packages PACKAGE... prints those of the packages that dpkg
# does not have installed.  One dpkg call for them all: a package dpkg has
# never heard of is only named on its standard error, and one removed with
# its configuration kept is listed, but not as "install ok installed".  dpkg
# fails when any is missing, which is not this function's failure.
rodpump_missing_packages() {
  { dpkg -s "$@" 2>/dev/null || true; } | awk -v wanted=" $* " '
    /^Package: / { package = $2; sub(/:.*/, "", package) }
    /^Status: / && $NF == "installed" { have[package] = 1 }
    END {
      n = split(wanted, list, " ")
      for (i = 1; i <= n; i++) if (!(list[i] in have)) missing = missing " " list[i]
      print substr(missing, 2)
    }'
}

# rodpump_describe_packages PACKAGE... prints a line for each package: its
# name and what rodpump needs it for.
rodpump_describe_packages() {
  awk -v wanted=" $* " '!/^#/ && NF >= 4 && index(wanted, " " $1 " ") {
      why = $0; sub(/^[^ \t]+[ \t]+[^ \t]+[ \t]+[^ \t]+[ \t]+/, "", why)
      printf "  %-18s %s\n", $1, why }' "$rodpump_package_list"
}

# rodpump_install_packages WHAT PACKAGE... installs the packages with
# apt-get, as root or through sudo, and says on standard error what it
# installs and why (WHAT: what needs them).  apt-get's own output goes to
# standard error too, since standard output belongs to the program that
# ./run starts.  Returns 2, having said nothing, when it cannot: not root,
# and no sudo that works without a password or a terminal to ask for one;
# apt-get's status when apt-get fails.
rodpump_install_packages() {
  local what=$1
  shift
  local as_root=()
  if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n apt-get --version >/dev/null 2>&1; then
      as_root=(sudo -n)
    elif command -v sudo >/dev/null 2>&1 && [ -t 0 ] && [ -t 2 ]; then
      as_root=(sudo)
    else
      return 2
    fi
  fi
  {
    echo "rodpump: $what needs Debian packages that are not installed:"
    rodpump_describe_packages "$@"
    echo "rodpump: installing them with: ${as_root[*]}${as_root:+ }apt-get install -y $*"
    [ "${as_root[*]}" != sudo ] || echo "rodpump: sudo asks for your password to install them"
  } >&2
  # Without a terminal nobody can answer a configuration question; sudo may
  # not pass the setting on, and is left to its own.
  local frontend=()
  [ -t 0 ] || [ -n "${as_root[*]}" ] || frontend=(env DEBIAN_FRONTEND=noninteractive)
  # A fresh machine has no package lists yet.  Without a network the update
  # fails, and what the lists already hold may still do.
  "${as_root[@]}" "${frontend[@]}" apt-get update -qq >&2 ||
    echo "rodpump: apt-get update failed; installing from the package lists as they are" >&2
  "${as_root[@]}" "${frontend[@]}" apt-get install -y -q "$@" >&2
}
