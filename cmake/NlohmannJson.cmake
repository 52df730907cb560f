# nlohmann/json (Debian's nlohmann-json3-dev) reads the manifest.json of split
# sets, as the target nlohmann_json::nlohmann_json.
#
# Linux: the package's own CMake configuration.
# Windows: the library is headers only and the same for every target, but its
# configuration points at /usr/include, which also holds the build machine's
# C library; the cross build therefore sees the library's folder alone,
# through a link in the build tree.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(nlohmann_headers /usr/include/nlohmann)
  if(NOT EXISTS ${nlohmann_headers}/json.hpp)
    message(FATAL_ERROR "nlohmann/json: ${nlohmann_headers}/json.hpp is missing (nlohmann-json3-dev)")
  endif()
  set(nlohmann_include ${CMAKE_BINARY_DIR}/nlohmann-json-include)
  file(MAKE_DIRECTORY ${nlohmann_include})
  if(NOT EXISTS ${nlohmann_include}/nlohmann)
    file(CREATE_LINK ${nlohmann_headers} ${nlohmann_include}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${nlohmann_include})
else()
  find_package(nlohmann_json 3.10 REQUIRED CONFIG)
endif()
