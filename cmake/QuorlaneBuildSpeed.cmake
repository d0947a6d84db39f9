# What makes a full build faster without changing what is built: a faster
# linker.

# Linking the test programs, the plug-ins and the program with debug
# information is a large share of a full build; mold, or else gold, links
# them in a fraction of the time of the default linker.
option(QUORLANE_FAST_LINKER "Link with mold or gold where the compiler can use one" ON)
if(QUORLANE_FAST_LINKER)
  include(CheckLinkerFlag)
  foreach(linker mold gold)
    check_linker_flag(CXX -fuse-ld=${linker} QUORLANE_HAVE_LINKER_${linker})
    if(QUORLANE_HAVE_LINKER_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
endif()
