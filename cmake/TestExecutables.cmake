# The test tree: one GoogleTest executable per folder of tests/, declared by the folder's
# CMakeLists.txt, which also declares what is special about it (libraries, labels, shaders, embedded
# files). The folder's sources are found, not listed: every .cpp of the folder and of its subfolders
# that declare nothing of their own, less what the folder's test libraries take.
include(TestSuites)

set(KO_TEST_ROOT ${PROJECT_SOURCE_DIR}/tests)
set(KO_TEST_BINARY_ROOT ${PROJECT_BINARY_DIR}/tests)

option(KO_UNITY_TESTS "Compile each test executable's sources in batches, one compiler run per batch" ON)
set(KO_UNITY_TEST_BATCH_SIZE 4 CACHE STRING "Test sources per compiler run with KO_UNITY_TESTS")

# Test code is mostly GoogleTest's macro expansions: optimising them costs three times the compile
# time and buys nothing, while the code under test keeps the build's optimisation.
function(ko_test_compile_settings target)
    target_include_directories(${target} PRIVATE ${KO_TEST_ROOT} ${PROJECT_SOURCE_DIR}/plugin-base/Source)
    target_compile_options(${target} PRIVATE -O0)
    # Where the tests find the project's files, which configuration they run in ("skipConfigs") and
    # where they write the pictures they check.
    target_compile_definitions(${target} PRIVATE
        KO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KO_UI_RENDERS_DIR="${KO_TEST_BINARY_ROOT}/UIRenders"
        KO_RENDERS_DIR="${KO_TEST_BINARY_ROOT}/RenderPictures"
        KO_EFFECT_RENDERS_DIR="${KO_TEST_BINARY_ROOT}/EffectRenders"
        KO_CLI_RENDERS_DIR="${KO_TEST_BINARY_ROOT}/CliRenders")
    ko_define_build_configuration(${target})
    if(KO_UNITY_TESTS)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KO_UNITY_TEST_BATCH_SIZE})
    endif()
endfunction()

# ko_add_test_library(<name> [OBJECT] SOURCES <file>... [LIBRARIES <lib>...])
#
# Code that tests of several folders share (a test plug-in, a fixture, fakes), from files of the
# calling folder, which its own test executable then leaves out. A static library unless OBJECT.
# It links the framework core and GoogleTest; LIBRARIES adds to them.
function(ko_add_test_library name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "OBJECT" "" "SOURCES;LIBRARIES")
    if(ARG_OBJECT)
        add_library(${name} OBJECT ${ARG_SOURCES})
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    target_link_libraries(${name} PUBLIC PluginBase GTest::gtest GTest::gmock ${ARG_LIBRARIES} PRIVATE ko_warnings)
    ko_test_compile_settings(${name})
    foreach(source IN LISTS ARG_SOURCES)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
        set_property(DIRECTORY APPEND PROPERTY KO_TEST_LIBRARY_SOURCES ${source})
    endforeach()
endfunction()

# The test sources of the calling folder: its .cpp files and those of its subfolders without a
# CMakeLists.txt, less the test libraries' sources and EXCLUDE.
function(ko_folder_test_sources out)
    set(folder ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    file(GLOB_RECURSE declarations CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
    foreach(declaration IN LISTS declarations)
        cmake_path(GET declaration PARENT_PATH subfolder)
        list(FILTER sources EXCLUDE REGEX "^${subfolder}/")
    endforeach()
    get_directory_property(taken KO_TEST_LIBRARY_SOURCES)
    foreach(source IN LISTS taken ARGN)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE)
        list(REMOVE_ITEM sources ${source})
    endforeach()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# ko_add_test(<name> [EFFECT] [LABELS <label>...] [LIBRARIES <lib>...] [EXCLUDE <file>...])
#
# The GoogleTest executable of the calling folder, over the framework core (PluginBase). It runs as
# the test identity, or, with EFFECT, as the effect (GlimmerholdEffect) with the effect's code.
# LIBRARIES adds what else it links: the host binding (PluginBaseAE), a render back end
# (PluginBaseVulkan), the recording fake back end (RenderFake), a test library of another folder.
# EXCLUDE leaves files of the folder out. Each test suite is one CTest test, <name>.<suite>,
# labelled with LABELS; folders of tests labelled gpu declare nothing when KO_GPU_TESTS is off.
function(ko_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "EFFECT" "" "LABELS;LIBRARIES;EXCLUDE")
    if(ARG_EFFECT)
        set(identity GlimmerholdEffect)
    else()
        set(identity PluginBaseTestIdentity)
    endif()
    ko_folder_test_sources(sources ${ARG_EXCLUDE})
    if(NOT sources)
        message(FATAL_ERROR "ko_add_test(${name}): ${CMAKE_CURRENT_SOURCE_DIR} has no test sources")
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${identity} ${ARG_LIBRARIES} PluginBase GTest::gtest GTest::gmock
                                          GTest::gtest_main ko_warnings)
    ko_test_compile_settings(${name})
    ko_register_test_suites(${name} LABELS ${ARG_LABELS})
endfunction()

# ko_add_test_shader(<target> <symbol> <stage> <entry> <hlsl> [<option>...])
#
# A shader of a test, compiled from <hlsl> (relative to the calling folder) as the built-in ones
# are, into "<symbol>.h" declaring the SPIR-V array <symbol>.
function(ko_add_test_shader target symbol stage entry source)
    ko_compile_shader_program(${symbol} TARGET ${target} OUTPUT_DIR ${KO_TEST_BINARY_ROOT}/TestShaders
        STAGE ${stage} ENTRY ${entry} SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${source} SYMBOL ${symbol} OPTIONS ${ARGN})
endfunction()

# Adds every folder of the test tree that declares something, at any depth.
function(ko_add_test_folders)
    file(GLOB_RECURSE declarations CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    list(SORT declarations)
    foreach(declaration IN LISTS declarations)
        cmake_path(GET declaration PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()
