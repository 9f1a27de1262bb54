# ko_register_test_suites(<target> [LABELS <label>...])
#
# Registers every GoogleTest suite of <target> as one CTest test named <target>.<suite>, which runs
# the suite's cases in one process. The suites are listed after each build of <target>.
set(KO_DISCOVER_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DiscoverTestSuites.cmake)

function(ko_register_test_suites target)
    cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}Suites.cmake)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D "EXECUTABLE=$<TARGET_FILE:${target}>" -D "PREFIX=${target}"
                -D "LABELS=${ARG_LABELS}" -D "OUTPUT=${tests_file}" -P ${KO_DISCOVER_TEST_SUITES_SCRIPT}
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
