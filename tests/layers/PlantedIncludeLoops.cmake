# The loop check catches a loop of two files and of three, and lets a chain
# through: for each case a small tree is made and the check run on it.
#   cmake -DCHECK=<IncludeLoops.cmake> -DWORK=<scratch directory> -P PlantedIncludeLoops.cmake
# Each case: its files as file>included[,included...], then what the check must do.
cmake_minimum_required(VERSION 3.20)
set(cases
  "road/A.cpp>road/B.h|road/B.cpp>road/A.h|fail"
  "road/A.h>road/B.h|road/B.h>road/A.h|fail"
  "road/A.cpp>road/B.h|road/B.h>road/C.h|road/C.cpp>road/A.h|fail"
  "road/A.cpp>road/B.h|road/B.cpp>road/C.h|road/C.h>road/D.h|pass"
  "road/A.cpp>road/A.h,settings/B.h|settings/B.cpp>road/A.h|pass")
set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts expected)
  math(EXPR index "${index} + 1")
  set(tree "${WORK}/case-${index}")
  file(REMOVE_RECURSE "${tree}")
  foreach(part IN LISTS parts)
    string(REPLACE ">" ";" sides "${part}")
    list(GET sides 0 file)
    list(GET sides 1 included)
    string(REPLACE "," ";" included "${included}")
    set(text "")
    foreach(header IN LISTS included)
      string(APPEND text "#include \"${header}\"\n")
    endforeach()
    file(WRITE "${tree}/${file}" "${text}")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DFOLDER=road -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(expected STREQUAL "fail" AND result EQUAL 0)
    string(APPEND failures "  ${case}: the loop was let through\n")
  elseif(expected STREQUAL "pass" AND NOT result EQUAL 0)
    string(APPEND failures "  ${case}: refused without a loop\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "The loop check is wrong:\n${failures}")
endif()
message(STATUS "the loop check refuses every planted loop and lets the chains through")
