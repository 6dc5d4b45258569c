# Checks for the Debian packages the build needs, and stops with the apt-get
# line that installs whatever is missing instead of a compiler error later.
# ./run and ./test have installed what dpkg lacked before they get here; this
# check is the last word, for a package that is installed and still not found
# and for a build configured by hand.
# The packages and the CMake packages they provide are listed once, in
# scripts/debian-packages.
set(RODPUMP_MISSING_PACKAGES "")
set(CURSES_NEED_NCURSES TRUE)

set(rodpump_needed_groups program)
if(RODPUMP_BUILD_TESTS OR RODPUMP_BUILD_BENCHMARKS)
  list(APPEND rodpump_needed_groups tests)
endif()

file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/debian-packages rodpump_package_lines REGEX "^[^#]")
foreach(line IN LISTS rodpump_package_lines)
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(GET fields 0 package)
  list(GET fields 1 group)
  list(GET fields 2 cmake_package)
  if(cmake_package STREQUAL "-" OR NOT group IN_LIST rodpump_needed_groups)
    continue()
  endif()
  if(cmake_package STREQUAL "GTest" AND NOT RODPUMP_BUILD_TESTS)
    continue()
  endif()
  if(cmake_package STREQUAL "benchmark" AND NOT RODPUMP_BUILD_BENCHMARKS)
    continue()
  endif()
  find_package(${cmake_package} QUIET)
  string(TOUPPER ${cmake_package} upper)
  if(NOT ${cmake_package}_FOUND AND NOT ${upper}_FOUND)
    list(APPEND RODPUMP_MISSING_PACKAGES ${package})
  endif()
endforeach()

if(RODPUMP_MISSING_PACKAGES)
  list(JOIN RODPUMP_MISSING_PACKAGES " " missing)
  message(FATAL_ERROR
    "rodpump needs Debian packages that are not installed. Install them with:\n"
    "  sudo apt-get install ${missing}\n")
endif()
