# Fails when a file of the core (platform/, settings/, workspace/) includes a
# header of the layers above it (app/, ui/) or of a window kit.
#   cmake -DSOURCE_DIR=<repository> -P CoreIncludes.cmake
set(offenders "")
foreach(layer platform settings workspace)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](app/|ui/|Q[A-Za-z]+|qt)")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
      string(APPEND offenders "  ${relative}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "The core includes the layers above it:\n${offenders}")
endif()
message(STATUS "platform/, settings/ and workspace/ include nothing of app/, ui/ or Qt")
