# Helpers that build a plug-in as a loadable module in the program directory.
# A plug-in exports nothing but its entry point and links no program code.

function(_quorlane_add_plugin target kind entry info)
  add_library(${target} MODULE ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/${kind}s)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".${kind}"
    OUTPUT_NAME ${target}
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE quorlane_plugin_interface)
  # Only the entry point is exported, whatever else is linked in.
  set(script ${CMAKE_BINARY_DIR}/cmake/${kind}.map)
  file(WRITE ${script} "{ global: ${entry}; local: *; };\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
  if(NOT QUORLANE_SANITIZE)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  # Record the C library as a dependency even when a plug-in calls nothing
  # of it, as every shared library in a package should.
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
  # The description file sits beside the library.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${info} ${dir}/${target}.${kind}.info
    VERBATIM)
endfunction()

# quorlane_add_semiring(NAME INFO_FILE SOURCES...)
function(quorlane_add_semiring target info)
  _quorlane_add_plugin(${target} semiring semiring_initialize ${info} ${ARGN})
endfunction()

# quorlane_add_algorithm(NAME INFO_FILE SOURCES...)
function(quorlane_add_algorithm target info)
  _quorlane_add_plugin(${target} algorithm algorithm_initialize ${info} ${ARGN})
endfunction()
