# The Java tools that Pendrok drives lie beside its executable: apktool.jar and
# apksigner.jar, both run as `java -jar <program directory>/<name>.jar`.
#
# The target java_tool_launchers lays them into ${PROJECT_BINARY_DIR}/bin, the
# directory of every built executable, and they are installed into bin:
#   apktool.jar   - Debian's apktool has no runnable jar, only its classes in
#                   /usr/share/apktool; this jar holds nothing but a manifest
#                   whose Main-Class and Class-Path (absolute file: URLs of those
#                   jars, found at configure time) run them, and whose
#                   Implementation-Version is apktool's version. The jar is
#                   stored without compression, so Pendrok reads that version
#                   from the file's bytes instead of starting java to ask
#                   (workspace/tools/Apktool.cpp).
#   apksigner.jar - a copy of Debian's runnable apksigner jar.
#
# apktool keeps the Android framework resources in $XDG_DATA_HOME/apktool/
# framework and, when 1.apk is missing there, copies Debian's framework-res.apk
# into it on first use. PENDROK_APKTOOL_DATA_HOME is a data home in the build
# tree whose framework entry links to that file: builds and tests that set
# XDG_DATA_HOME to it neither write into the user's home nor race over that copy.

find_package(Java 11 REQUIRED COMPONENTS Runtime Development)

# Host files even in a cross build: the tools run on the build machine.
find_path(PENDROK_APKTOOL_CLASS_DIR NAMES apktool-cli.jar apktool-lib.jar
  PATHS /usr/share/apktool NO_CMAKE_FIND_ROOT_PATH
  DOC "Directory of apktool's jars (Debian package apktool)")
find_file(PENDROK_APKSIGNER_SOURCE_JAR apksigner.jar
  PATHS /usr/share/java NO_CMAKE_FIND_ROOT_PATH
  DOC "Runnable apksigner jar (Debian package apksigner)")
find_file(PENDROK_ANDROID_FRAMEWORK_APK framework-res.apk
  PATHS /usr/share/android-framework-res NO_CMAKE_FIND_ROOT_PATH
  DOC "Android framework resources for apktool (Debian package android-framework-res)")
foreach(required PENDROK_APKTOOL_CLASS_DIR PENDROK_APKSIGNER_SOURCE_JAR PENDROK_ANDROID_FRAMEWORK_APK)
  if(NOT ${required})
    message(FATAL_ERROR "${required} not found: install the packages of scripts/setup")
  endif()
endforeach()

set(PENDROK_TOOLS_DIR ${PROJECT_BINARY_DIR}/bin)
set(PENDROK_APKTOOL_JAR ${PENDROK_TOOLS_DIR}/apktool.jar)
set(PENDROK_APKSIGNER_JAR ${PENDROK_TOOLS_DIR}/apksigner.jar)
set(PENDROK_APKTOOL_DATA_HOME ${PROJECT_BINARY_DIR}/apktool-data)
set(apktool_framework_link ${PENDROK_APKTOOL_DATA_HOME}/apktool/framework/1.apk)

# The launcher's manifest: one class-path entry per line, the later ones on
# continuation lines (a line that begins with a blank continues the one before,
# so the second blank separates the entries).
file(GLOB apktool_jars CONFIGURE_DEPENDS ${PENDROK_APKTOOL_CLASS_DIR}/*.jar)
list(SORT apktool_jars)
list(TRANSFORM apktool_jars PREPEND "file:" OUTPUT_VARIABLE apktool_jar_urls)
list(TRANSFORM apktool_jar_urls REPLACE " " "%20")
list(JOIN apktool_jar_urls "\n  " apktool_class_path)

# apktool's version: application.version of properties/apktool.properties in
# apktool-lib.jar ("2.7.0-dirty" gives 2.7.0), else the version in the name of
# a jar such as apktool-2.7.0.jar.
set(apktool_version "")
set(apktool_properties_dir ${PROJECT_BINARY_DIR}/java-tools/apktool-properties)
file(REMOVE_RECURSE ${apktool_properties_dir})
if(EXISTS ${PENDROK_APKTOOL_CLASS_DIR}/apktool-lib.jar)
  # A new apktool-lib.jar (a new apktool) configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PENDROK_APKTOOL_CLASS_DIR}/apktool-lib.jar)
  file(ARCHIVE_EXTRACT INPUT ${PENDROK_APKTOOL_CLASS_DIR}/apktool-lib.jar
    DESTINATION ${apktool_properties_dir} PATTERNS properties/apktool.properties)
endif()
if(EXISTS ${apktool_properties_dir}/properties/apktool.properties)
  file(STRINGS ${apktool_properties_dir}/properties/apktool.properties apktool_version_line
    REGEX "^application\\.version=[0-9]+\\.[0-9]+")
  string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" apktool_version "${apktool_version_line}")
endif()
if(NOT apktool_version)
  foreach(jar IN LISTS apktool_jars)
    get_filename_component(jar_name ${jar} NAME)
    if(jar_name MATCHES "^apktool-([0-9]+\\.[0-9]+(\\.[0-9]+)?)\\.jar$")
      set(apktool_version ${CMAKE_MATCH_1})
    endif()
  endforeach()
endif()
if(apktool_version)
  set(apktool_version_line "Implementation-Version: ${apktool_version}\n")
else()
  message(WARNING "apktool's version not found in ${PENDROK_APKTOOL_CLASS_DIR}: Pendrok will ask java")
  set(apktool_version_line "")
endif()

set(apktool_manifest ${PROJECT_BINARY_DIR}/java-tools/apktool.manifest)
file(CONFIGURE OUTPUT ${apktool_manifest} @ONLY CONTENT
"Main-Class: brut.apktool.Main
${apktool_version_line}Class-Path: ${apktool_class_path}
")

add_custom_command(OUTPUT ${PENDROK_APKTOOL_JAR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PENDROK_TOOLS_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PENDROK_APKTOOL_JAR}
  COMMAND ${Java_JAR_EXECUTABLE} --create --no-compress --file ${PENDROK_APKTOOL_JAR} --manifest ${apktool_manifest}
  DEPENDS ${apktool_manifest}
  COMMENT "Making the apktool launcher apktool.jar"
  VERBATIM)

add_custom_command(OUTPUT ${PENDROK_APKSIGNER_JAR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PENDROK_APKSIGNER_SOURCE_JAR} ${PENDROK_APKSIGNER_JAR}
  DEPENDS ${PENDROK_APKSIGNER_SOURCE_JAR}
  COMMENT "Copying apksigner.jar"
  VERBATIM)

add_custom_command(OUTPUT ${apktool_framework_link}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PENDROK_APKTOOL_DATA_HOME}/apktool/framework
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${PENDROK_ANDROID_FRAMEWORK_APK} ${apktool_framework_link}
  DEPENDS ${PENDROK_ANDROID_FRAMEWORK_APK}
  COMMENT "Linking apktool's framework resources into the build tree"
  VERBATIM)

add_custom_target(java_tool_launchers ALL
  DEPENDS ${PENDROK_APKTOOL_JAR} ${PENDROK_APKSIGNER_JAR} ${apktool_framework_link})

install(FILES ${PENDROK_APKTOOL_JAR} ${PENDROK_APKSIGNER_JAR} DESTINATION bin)
