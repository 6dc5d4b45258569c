# Sourced: rodpump_packages GROUP... prints the Debian packages of the given
# groups (program, tests, ci) from the one list, scripts/debian-packages.
rodpump_package_list="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/debian-packages"
rodpump_packages() {
  awk -v groups=" $* " '!/^#/ && NF >= 2 && index(groups, " " $2 " ") { print $1 }' \
    "$rodpump_package_list" | tr '\n' ' ' | sed 's/ $//'
}
