# Lays out the zip that Pendrok's Windows users receive: the two programs,
# without their debugging information when STRIP names a strip program, the
# DLLs they load (LIBRARIES, copied as they are), and
# README.txt, whose line ends become CR LF and which gets a byte-order mark,
# so that every Notepad shows its Chinese. Run as a script:
#
#   cmake -DPROGRAMS=<exe;exe> [-DLIBRARIES=<dll;dll>] -DREADME=<README.txt> -DSTAGING=<dir> -DARCHIVE=<zip>
#         [-DSTRIP=<strip>] -P WindowsPackage.cmake
foreach(required PROGRAMS README STAGING ARCHIVE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "WindowsPackage.cmake: ${required} is not set")
  endif()
endforeach()

get_filename_component(folder ${STAGING} NAME)
get_filename_component(staging_parent ${STAGING} DIRECTORY)
file(REMOVE_RECURSE ${STAGING})
file(REMOVE ${ARCHIVE})
file(MAKE_DIRECTORY ${STAGING})
file(COPY ${PROGRAMS} DESTINATION ${STAGING})
if(LIBRARIES)
  file(COPY ${LIBRARIES} DESTINATION ${STAGING})
endif()
if(STRIP)
  foreach(program ${PROGRAMS})
    get_filename_component(name ${program} NAME)
    execute_process(COMMAND ${STRIP} --strip-debug ${STAGING}/${name} RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR "WindowsPackage.cmake: cannot strip ${name}")
    endif()
  endforeach()
endif()

file(READ ${README} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE ${STAGING}/README.txt "${byte_order_mark}${text}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ARCHIVE} --format=zip ${folder}
  WORKING_DIRECTORY ${staging_parent}
  RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "WindowsPackage.cmake: cannot make ${ARCHIVE}")
endif()
