# Fails when a file includes a header of a layer it must not use. The layers
# point one way:
#   platform/              nothing of Pendrok above it
#   package/               platform/
#   signing/               platform/, package/
#   workspace/             platform/, package/, signing/
#   settings/              platform/, workspace/
#   road/                  platform/, workspace/, settings/
#   ui/ (ui/qt/ with Qt)   platform/
#   app/cli/               the core; nothing of the form or a window kit
#   app/ (the form)        anything but app/cli/
# Only ui/qt/ and the Qt window program (app/main_qt.cpp) include Qt.
#   cmake -DSOURCE_DIR=<tree> -P LayerIncludes.cmake
set(include_line "^[ \t]*#[ \t]*include[ \t]*[\"<]")
set(qt "Q[A-Za-z]+>|Qt[A-Za-z]*/")
set(rules
  "platform!(package|signing|workspace|settings|road|ui|app)/|${qt}"
  "package!(signing|workspace|settings|road|ui|app)/|${qt}"
  "signing!(workspace|settings|road|ui|app)/|${qt}"
  "workspace!(settings|road|ui|app)/|${qt}"
  "settings!(road|ui|app)/|${qt}"
  "road!(ui|app)/|${qt}"
  "ui!(package|signing|workspace|settings|road|app)/|${qt}"
  "app/cli!app/[A-Za-z_]+\\.h|ui/[A-Za-z_/]+\\.h|${qt}")
set(offenders "")
foreach(rule IN LISTS rules)
  string(REPLACE "!" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(GET parts 1 forbidden)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    set(pattern "${include_line}(${forbidden})")
    # The Qt backend is the one place of ui/ that speaks Qt.
    if(relative MATCHES "^ui/qt/")
      set(pattern "${include_line}((package|signing|workspace|settings|road|app)/)")
    endif()
    file(STRINGS "${file}" includes REGEX "${pattern}")
    foreach(line IN LISTS includes)
      string(APPEND offenders "  ${relative}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
# The form never uses the command line.
file(GLOB form_files "${SOURCE_DIR}/app/*.h" "${SOURCE_DIR}/app/*.cpp")
foreach(file IN LISTS form_files)
  file(STRINGS "${file}" includes REGEX "${include_line}app/cli/")
  foreach(line IN LISTS includes)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    string(APPEND offenders "  ${relative}: ${line}\n")
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "Includes against the direction of the layers:\n${offenders}")
endif()
message(STATUS "every layer includes only the layers below it")
