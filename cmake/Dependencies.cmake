# Checks for the Debian packages the build needs, and stops with the apt-get
# line that installs whatever is missing instead of a compiler error later.
set(RODPUMP_MISSING_PACKAGES "")

set(CURSES_NEED_NCURSES TRUE)
find_package(Curses QUIET)
if(NOT CURSES_FOUND)
  list(APPEND RODPUMP_MISSING_PACKAGES libncurses-dev)
endif()

if(RODPUMP_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND RODPUMP_MISSING_PACKAGES libgtest-dev)
  endif()
endif()

if(RODPUMP_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    list(APPEND RODPUMP_MISSING_PACKAGES libbenchmark-dev)
  endif()
endif()

if(RODPUMP_MISSING_PACKAGES)
  list(JOIN RODPUMP_MISSING_PACKAGES " " missing)
  message(FATAL_ERROR
    "rodpump needs Debian packages that are not installed. Install them with:\n"
    "  sudo apt-get install ${missing}\n")
endif()
