# Warnings for the project's own targets; dependencies keep their defaults. CI turns them into errors.
add_library(ko_warnings INTERFACE)
target_compile_options(ko_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
                                             $<$<BOOL:${KO_WERROR}>:-Werror>)

# KO_SANITIZE: ON for AddressSanitizer with UndefinedBehaviorSanitizer, "undefined" for the latter
# alone, which needs no instrumented libraries and so also runs the tests on the software Vulkan driver,
# "thread" for ThreadSanitizer (scripts/test-threads).
if(KO_SANITIZE STREQUAL "undefined")
    set(KO_SANITIZERS undefined)
elseif(KO_SANITIZE STREQUAL "thread")
    set(KO_SANITIZERS thread)
elseif(KO_SANITIZE)
    set(KO_SANITIZERS address,undefined)
endif()
if(KO_SANITIZERS)
    add_compile_options(-fsanitize=${KO_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${KO_SANITIZERS})
endif()

# lld links the test programs in about a third of the default linker's time; used where installed.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KO_HAS_LLD)
if(KO_HAS_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Nothing leaves a shared object unless it is marked for export (KO_EXPORT): a plug-in module
# exports its entry points only, whichever libraries it is made of.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
