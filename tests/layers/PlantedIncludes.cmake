# The layer check catches a wrong include in every direction: for each case a
# tree of one file is made, and the check must refuse it (or let it through,
# for the includes that are allowed).
#   cmake -DCHECK=<LayerIncludes.cmake> -DWORK=<scratch directory> -P PlantedIncludes.cmake
set(cases
  # file!include!expected
  "platform/Files.cpp!workspace/Workspace.h!fail"
  "platform/posix/X.cpp!settings/FileAccess.h!fail"
  "platform/Files.cpp!QString!fail"
  "package/Zip.cpp!workspace/Workspace.h!fail"
  "package/Zip.cpp!signing/PackageSigner.h!fail"
  "package/Zip.cpp!platform/Files.h!pass"
  "signing/v1/Jar.cpp!workspace/Keystore.h!fail"
  "signing/Signer.cpp!road/ProjectRoad.h!fail"
  "signing/Signer.cpp!package/ZipArchive.h!pass"
  "workspace/Job.cpp!signing/PackageSigner.h!pass"
  "ui/UiKit.cpp!package/ZipArchive.h!fail"
  "workspace/Job.cpp!settings/ChangeSet.h!fail"
  "workspace/Job.cpp!road/ProjectRoad.h!fail"
  "workspace/tools/Tool.cpp!ui/UiKit.h!fail"
  "workspace/Job.cpp!platform/Files.h!pass"
  "settings/Edit.cpp!road/ProjectRoad.h!fail"
  "settings/Edit.cpp!app/MainForm.h!fail"
  "settings/Edit.cpp!workspace/ProjectLayout.h!pass"
  "road/Road.cpp!ui/UiKit.h!fail"
  "road/Road.cpp!app/cli/Batch.h!fail"
  "road/Road.cpp!QtCore/QObject!fail"
  "road/Road.cpp!settings/ChangeSet.h!pass"
  "ui/UiKit.cpp!settings/ClientSettings.h!fail"
  "ui/memory/Kit.cpp!workspace/JobLog.h!fail"
  "ui/UiKit.cpp!QWidget!fail"
  "ui/qt/Kit.cpp!app/MainForm.h!fail"
  "ui/qt/Kit.cpp!QWidget!pass"
  "ui/UiKit.cpp!platform/Text.h!pass"
  "app/cli/Batch.cpp!app/MainForm.h!fail"
  "app/cli/Batch.cpp!ui/memory/MemoryUiKit.h!fail"
  "app/cli/Batch.cpp!ui/UiKit.h!fail"
  "app/cli/Batch.cpp!QCoreApplication!fail"
  "app/cli/Batch.cpp!app/SettingBindings.h!fail"
  "app/cli/Batch.cpp!workspace/ProgramSearchPath.h!pass"
  "app/cli/Batch.cpp!ui/ActivityMessages.h!fail"
  "app/cli/Batch.cpp!road/StepWords.h!pass"
  "app/cli/Batch.cpp!road/ProjectRoad.h!pass"
  "app/MainForm.cpp!app/cli/Batch.h!fail"
  "app/MainForm.cpp!ui/UiKit.h!pass")
set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "!" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  math(EXPR index "${index} + 1")
  set(tree "${WORK}/case-${index}")
  file(REMOVE_RECURSE "${tree}")
  if(header MATCHES "\\.h$")
    set(spelled "\"${header}\"")
  else()
    set(spelled "<${header}>")
  endif()
  file(WRITE "${tree}/${file}" "#include ${spelled}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(expected STREQUAL "fail" AND result EQUAL 0)
    string(APPEND failures "  ${file} including ${header} was let through\n")
  elseif(expected STREQUAL "pass" AND NOT result EQUAL 0)
    string(APPEND failures "  ${file} including ${header} was refused\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "The layer check is wrong:\n${failures}")
endif()
message(STATUS "the layer check refuses every planted wrong include and lets the right ones through")
