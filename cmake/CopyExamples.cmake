# Copies each example matrix into the matrices directory unless a file of
# that name is already there.  Run as a script: -DSOURCE=dir -DDESTINATION=dir
file(MAKE_DIRECTORY ${DESTINATION})
file(GLOB examples ${SOURCE}/*.matrix)
foreach(example ${examples})
  get_filename_component(name ${example} NAME)
  if(NOT EXISTS ${DESTINATION}/${name})
    file(COPY ${example} DESTINATION ${DESTINATION})
  endif()
endforeach()
