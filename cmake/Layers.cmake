# One static library per layer.  A layer's headers are reached as
# "<layer>/<header>.h" through an include root of its own that holds only that
# layer's folder, so a library sees exactly the headers of the layers it links:
# an include that goes the wrong way is a missing file, not a review comment.

option(RODPUMP_WERROR "Treat compiler warnings as errors" OFF)

function(rodpump_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(RODPUMP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# rodpump_layer(<layer> SOURCES <files...> [DEPENDS <layers...>] [TARGET <name>])
# The target is rodpump_<layer> unless TARGET names another one (a second
# library in the same folder, e.g. the terminal backend).
function(rodpump_layer layer)
  cmake_parse_arguments(ARG "" "TARGET" "SOURCES;DEPENDS" ${ARGN})
  set(target rodpump_${layer})
  if(ARG_TARGET)
    set(target ${ARG_TARGET})
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  if(NOT EXISTS ${root}/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
  foreach(dependency IN LISTS ARG_DEPENDS)
    target_link_libraries(${target} PUBLIC rodpump_${dependency})
  endforeach()
  rodpump_warnings(${target})
endfunction()
