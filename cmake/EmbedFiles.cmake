# ko_embed_files(<target> FUNCTION <name> KIND <text|binary|string> BASE_DIR <dir> FILES <file>...)
#
# Generates a source file that compiles the listed files into <target> and registers them under
# their paths relative to BASE_DIR (with '/' as separator). FILES are relative to BASE_DIR.
# The generated function is
#   void <name>(ko::TextFileLoader&)   for KIND text
#   void <name>(ko::BinFileLoader&)    for KIND binary
#   const char* <name>()               for KIND string: the one file as a zero-terminated string
function(ko_embed_files target)
    cmake_parse_arguments(ARG "" "FUNCTION;KIND;BASE_DIR" "FILES" ${ARGN})
    if(NOT ARG_FUNCTION OR NOT ARG_BASE_DIR)
        message(FATAL_ERROR "ko_embed_files: FUNCTION and BASE_DIR are required")
    endif()
    if(NOT ARG_KIND MATCHES "^(text|binary|string)$")
        message(FATAL_ERROR "ko_embed_files: KIND must be text, binary or string, not '${ARG_KIND}'")
    endif()
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "ko_embed_files: unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp)
    set(inputs)
    foreach(file IN LISTS ARG_FILES)
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${ARG_BASE_DIR} OUTPUT_VARIABLE absolute)
        list(APPEND inputs ${absolute})
    endforeach()
    add_custom_command(
        OUTPUT ${output}
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/embed_files.py
                --function ${ARG_FUNCTION} --kind ${ARG_KIND} --base ${ARG_BASE_DIR}
                --output ${output} ${inputs}
        DEPENDS ${inputs} ${PROJECT_SOURCE_DIR}/tools/embed_files.py
        COMMENT "Embedding files for ${ARG_FUNCTION}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
    # Each generated file names its arrays alike; in a unity batch with another they would clash.
    set_source_files_properties(${output} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
