# Shaders compiled from HLSL to SPIR-V at build time, checked with spirv-val and embedded as uint32
# arrays. The built-in ones are listed in a manifest, with a generated table behind
# ko::render::GetBuiltInShaderTable().
find_program(KO_GLSLANG_VALIDATOR glslangValidator REQUIRED)
find_program(KO_SPIRV_VAL spirv-val REQUIRED)

# ko_compile_shader_program(<id> TARGET <target> OUTPUT_DIR <dir> STAGE <stage> ENTRY <entry>
#                           SOURCE <hlsl> SYMBOL <symbol> [OPTIONS <option>...] [DEFINES <define>...])
#
# Compiles one entry point of <hlsl> into <dir>/<id>.h, which declares the SPIR-V words as the array
# <symbol>; <target> compiles the header and finds it as "<id>.h". OPTIONS are compile_shader.py's
# --option values (--iy, --nsf, ...), DEFINES its NAME=VALUE defines.
function(ko_compile_shader_program id)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TARGET;OUTPUT_DIR;STAGE;ENTRY;SOURCE;SYMBOL" "OPTIONS;DEFINES")
    foreach(required IN ITEMS TARGET OUTPUT_DIR STAGE ENTRY SOURCE SYMBOL)
        if(NOT ARG_${required})
            message(FATAL_ERROR "ko_compile_shader_program(${id}): ${required} is required")
        endif()
    endforeach()
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "ko_compile_shader_program(${id}): unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    set(compiler ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/compile_shader.py)
    set(spv ${ARG_OUTPUT_DIR}/${id}.spv)
    set(header ${ARG_OUTPUT_DIR}/${id}.h)
    set(depfile ${ARG_OUTPUT_DIR}/${id}.d)
    file(MAKE_DIRECTORY ${ARG_OUTPUT_DIR})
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
        COMMAND Python3::Interpreter ${compiler}
                --glslang ${KO_GLSLANG_VALIDATOR} --spirv-val ${KO_SPIRV_VAL}
                --stage ${ARG_STAGE} --entry ${ARG_ENTRY} --source ${ARG_SOURCE} --symbol ${ARG_SYMBOL}
                --spv ${spv} --header ${header} --depfile ${depfile} ${arguments}
        DEPENDS ${ARG_SOURCE} ${compiler}
        DEPFILE ${depfile}
        COMMENT "Compiling shader ${id}"
        VERBATIM)
    target_sources(${ARG_TARGET} PRIVATE ${header})
    target_include_directories(${ARG_TARGET} PRIVATE ${ARG_OUTPUT_DIR})
endfunction()

# ko_add_built_in_shaders(<target> MANIFEST <json> SOURCE_DIR <dir>)
#
# Compiles every variant and stage the manifest lists into <target>, with the table that lists them.
function(ko_add_built_in_shaders target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "MANIFEST;SOURCE_DIR" "")
    set(generator ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/built_in_shaders.py)
    set(output_dir ${CMAKE_CURRENT_BINARY_DIR}/BuiltInShaders)
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${generator} --manifest ${ARG_MANIFEST} --source-dir ${ARG_SOURCE_DIR}
                --output-dir ${output_dir} --target ${target}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The built-in shader manifest ${ARG_MANIFEST} is invalid")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_MANIFEST} ${generator})

    # One ko_compile_shader_program() call per program, into <output_dir>/Programs.
    include(${output_dir}/Programs.cmake)
    target_sources(${target} PRIVATE ${output_dir}/BuiltInShaderTable.cpp)
    target_include_directories(${target} PRIVATE ${output_dir})
endfunction()
