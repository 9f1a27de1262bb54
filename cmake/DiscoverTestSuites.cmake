# Writes the CTest registration of one GoogleTest executable's suites, one test per suite.
# Run as a script: cmake -D EXECUTABLE=<file> -D PREFIX=<name> -D LABELS=<list> -D TIMEOUT=<seconds>
# -D OUTPUT=<file> -P ...
execute_process(
    COMMAND ${EXECUTABLE} --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${result}):\n${errors}${listing}")
endif()

# Suite lines start in the first column and end with '.', optionally followed by a comment that
# names a type or value parameter; case lines are indented.
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
        list(APPEND suites ${CMAKE_MATCH_1})
    endif()
endforeach()
if(NOT suites)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${EXECUTABLE} lists no test suites")
endif()

# Brief output keeps a failing suite's log down to its failures.
set(content "")
foreach(suite IN LISTS suites)
    string(APPEND content
        "add_test([==[${PREFIX}.${suite}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==] --gtest_brief=1)\n"
        "set_tests_properties([==[${PREFIX}.${suite}]==] PROPERTIES LABELS [==[${LABELS}]==] TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE ${OUTPUT} "${content}")
