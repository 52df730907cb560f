# The resources of pendrok.exe (resources/pendrok.rc): the manifest, the icon,
# the version record and the window design. Included by app/CMakeLists.txt in
# the Windows build; sets PENDROK_WINDOWS_RC, the script to add to the program.
#
# The icon is made at build time from PENDROK_ICON_SOURCE, the application
# icon that every platform shares (rsvg-convert renders it, ImageMagick scales
# it), or drawn by make_icon.py itself when that file does not exist.

enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(PENDROK_ICON_SOURCE ${PROJECT_SOURCE_DIR}/resources/pendrok.svg
    CACHE FILEPATH "Picture (SVG, PNG, ...) for the program's icon; a plain icon is drawn when it does not exist")

set(windows_resources ${PROJECT_SOURCE_DIR}/resources/windows)
set(generated_resources ${PROJECT_BINARY_DIR}/resources/windows)
set(pendrok_icon ${generated_resources}/pendrok.ico)
if(EXISTS ${PENDROK_ICON_SOURCE})
  set(icon_source ${PENDROK_ICON_SOURCE})
else()
  set(icon_source "")
endif()
add_custom_command(OUTPUT ${pendrok_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_resources}
  COMMAND ${Python3_EXECUTABLE} ${windows_resources}/make_icon.py ${pendrok_icon} ${icon_source}
  DEPENDS ${windows_resources}/make_icon.py ${icon_source}
  COMMENT "Making the program's icon"
  VERBATIM)

set(PENDROK_WINDOWS_RC ${PROJECT_SOURCE_DIR}/resources/pendrok.rc)
# windres reads UTF-8 (code page 65001) and finds the files the script names
# in the resource directory and beside the generated icon. It does not track
# them itself, hence the explicit dependencies.
set_source_files_properties(${PENDROK_WINDOWS_RC} PROPERTIES
  COMPILE_OPTIONS "--codepage=65001"
  INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/resources;${generated_resources}"
  OBJECT_DEPENDS "${pendrok_icon};${windows_resources}/pendrok.manifest;${windows_resources}/design.rc;${PROJECT_SOURCE_DIR}/resources/main-window.design")
