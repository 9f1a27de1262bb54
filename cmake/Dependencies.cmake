find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Freetype REQUIRED)
find_package(glm REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The build runs the interpreter a few hundred times (shaders, embedded files). A version manager's
# python3 on PATH is a shell-script shim that costs seconds per run, so the build calls the
# interpreter the shim would start.
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE KO_PYTHON3 OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(result EQUAL 0 AND EXISTS "${KO_PYTHON3}")
    set(Python3_EXECUTABLE ${KO_PYTHON3})
    set_property(TARGET Python3::Interpreter PROPERTY IMPORTED_LOCATION ${KO_PYTHON3})
endif()
pkg_check_modules(Duktape REQUIRED IMPORTED_TARGET duktape)

# Call stacks resolved through gcc's libbacktrace.
find_package(boost_stacktrace_backtrace 1.74 REQUIRED CONFIG)
add_library(ko_stacktrace INTERFACE)
target_link_libraries(ko_stacktrace INTERFACE Boost::stacktrace_backtrace backtrace ${CMAKE_DL_LIBS})
target_compile_definitions(ko_stacktrace INTERFACE BOOST_STACKTRACE_LINK BOOST_STACKTRACE_USE_BACKTRACE)
