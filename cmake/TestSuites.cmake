# ko_register_test_suites(<target> [LABELS <label>...])
#
# Registers every GoogleTest suite of <target> as one CTest test named <target>.<suite>, which runs
# the suite's cases in one process. The suites are listed after each build of <target>.
#
# Every suite runs under a time limit, so that a test that hangs (reading a FIFO or a terminal that
# never answers, a wait that is never signalled) fails instead of holding up the run: far above what
# any suite takes on a loaded two-core machine, longer for the suites that render on the software
# Vulkan device.
set(KO_DISCOVER_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DiscoverTestSuites.cmake)
set(KO_TEST_SUITE_TIMEOUT 300 CACHE STRING "Seconds a test suite may run")
set(KO_GPU_TEST_SUITE_TIMEOUT 1200 CACHE STRING "Seconds a test suite labelled gpu may run")

function(ko_register_test_suites target)
    cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}Suites.cmake)
    set(timeout ${KO_TEST_SUITE_TIMEOUT})
    if(gpu IN_LIST ARG_LABELS)
        set(timeout ${KO_GPU_TEST_SUITE_TIMEOUT})
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D "EXECUTABLE=$<TARGET_FILE:${target}>" -D "PREFIX=${target}"
                -D "LABELS=${ARG_LABELS}" -D "TIMEOUT=${timeout}" -D "OUTPUT=${tests_file}"
                -P ${KO_DISCOVER_TEST_SUITES_SCRIPT}
        BYPRODUCTS ${tests_file}
        COMMENT "Listing the test suites of ${target}"
        VERBATIM)
    # An executable that was not built shows as one failing test instead of breaking CTest.
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}Include.cmake)
    file(WRITE ${include_file}
        "if(EXISTS [==[${tests_file}]==])\n"
        "    include([==[${tests_file}]==])\n"
        "else()\n"
        "    add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
