# Built-in shaders: every variant and stage listed in the manifest is compiled from HLSL to SPIR-V,
# checked with spirv-val and embedded as a uint32 array; a generated table lists them for
# ko::render::GetBuiltInShaderTable().
find_program(KO_GLSLANG_VALIDATOR glslangValidator REQUIRED)
find_program(KO_SPIRV_VAL spirv-val REQUIRED)

# ko_compile_shader_program(<id> <stage> <entry> <source> <symbol> OPTIONS <option>... DEFINES <define>...)
# Called from the generated Programs.cmake inside ko_add_built_in_shaders.
function(ko_compile_shader_program id stage entry source symbol)
    cmake_parse_arguments(ARG "" "" "OPTIONS;DEFINES" ${ARGN})
    set(spv ${KO_SHADER_OUTPUT_DIR}/Programs/${id}.spv)
    set(header ${KO_SHADER_OUTPUT_DIR}/Programs/${id}.h)
    set(depfile ${KO_SHADER_OUTPUT_DIR}/Programs/${id}.d)
    set(arguments)
    foreach(option IN LISTS ARG_OPTIONS)
        list(APPEND arguments --option=${option})
    endforeach()
    foreach(define IN LISTS ARG_DEFINES)
        list(APPEND arguments --define=${define})
    endforeach()
    # The .spv comes first: it is the target named in the depfile.
    add_custom_command(
        OUTPUT ${spv} ${header}
        COMMAND Python3::Interpreter ${KO_SHADER_COMPILER}
                --glslang ${KO_GLSLANG_VALIDATOR} --spirv-val ${KO_SPIRV_VAL}
                --stage ${stage} --entry ${entry} --source ${source} --symbol ${symbol}
                --spv ${spv} --header ${header} --depfile ${depfile} ${arguments}
        DEPENDS ${source} ${KO_SHADER_COMPILER}
        DEPFILE ${depfile}
        COMMENT "Compiling shader ${id}"
        VERBATIM)
    set(KO_SHADER_HEADERS ${KO_SHADER_HEADERS} ${header} PARENT_SCOPE)
endfunction()

# ko_add_built_in_shaders(<target> MANIFEST <json> SOURCE_DIR <dir>)
function(ko_add_built_in_shaders target)
    cmake_parse_arguments(ARG "" "MANIFEST;SOURCE_DIR" "" ${ARGN})
    set(generator ${PROJECT_SOURCE_DIR}/tools/built_in_shaders.py)
    set(KO_SHADER_COMPILER ${PROJECT_SOURCE_DIR}/tools/compile_shader.py)
    set(KO_SHADER_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/BuiltInShaders)
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${generator} --manifest ${ARG_MANIFEST} --source-dir ${ARG_SOURCE_DIR}
                --output-dir ${KO_SHADER_OUTPUT_DIR}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The built-in shader manifest ${ARG_MANIFEST} is invalid")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_MANIFEST} ${generator})

    set(KO_SHADER_HEADERS)
    include(${KO_SHADER_OUTPUT_DIR}/Programs.cmake)
    target_sources(${target} PRIVATE ${KO_SHADER_OUTPUT_DIR}/BuiltInShaderTable.cpp ${KO_SHADER_HEADERS})
    target_include_directories(${target} PRIVATE ${KO_SHADER_OUTPUT_DIR})
endfunction()
