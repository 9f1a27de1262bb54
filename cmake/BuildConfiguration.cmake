# The name of the build's configuration, which a parameter description's "skipConfigs" compares
# with: the configuration's own name. Only a Release build, the one that ships and that scripts/run
# makes, leaves out what "skipConfigs": ["Release"] marks (the effect's Debug group); Debug and
# RelWithDebInfo, the builds of the tests, keep it so that its buttons are tested.
function(ko_define_build_configuration target)
    target_compile_definitions(${target} PRIVATE KO_BUILD_CONFIGURATION="$<CONFIG>"
                                                 KO_RELEASE_BUILD=$<CONFIG:Release>)
endfunction()
