# Project-wide compile settings and the helper that turns a plug-in's core library into
# JUCE plug-in targets.

# Warnings for the project's own code. JUCE's headers come in as system headers (see
# shared/CMakeLists.txt), so these apply to what we write, not to JUCE.
add_library(vk_warnings INTERFACE)
target_compile_options(vk_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    -Wunused -Wsign-compare -Wno-deprecated-declarations)

# vk_add_plugin(<Target> CORE <core library> <juce_add_plugin arguments...>)
# Creates the JUCE plug-in targets for one product. The processor, engine and editor live in the
# CORE static library (shared with the tests); the plug-in target adds only the entry point
# (createPluginFilter) and JUCE's format wrappers, which need the JucePlugin_* macros.
function(vk_add_plugin target)
    cmake_parse_arguments(ARG "" "CORE;LV2_URI;ENTRY" "" ${ARGN})
    juce_add_plugin(${target} ${ARG_UNPARSED_ARGUMENTS})

    target_sources(${target} PRIVATE ${ARG_ENTRY})
    target_link_libraries(${target} PRIVATE ${ARG_CORE} vk_warnings)
    # JUCE falls back to the product name as LV2 URI unless this macro is set explicitly.
    target_compile_definitions(${target} PUBLIC JucePlugin_LV2URI="${ARG_LV2_URI}")

    get_target_property(formats ${target} JUCE_ACTIVE_PLUGIN_TARGETS)
    foreach(format_target IN LISTS formats)
        # JUCE's wrapper sources trip this GCC 12 warning inside JUCE's own headers.
        target_compile_options(${format_target} PRIVATE -Wno-dangling-pointer)
        if(format_target MATCHES "_Standalone$")
            install(TARGETS ${format_target} RUNTIME DESTINATION "${VK_APP_INSTALL_DIR}")
        elseif(format_target MATCHES "_VST3$")
            install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${format_target},JUCE_PLUGIN_ARTEFACT_FILE>>"
                    DESTINATION "${VK_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
        elseif(format_target MATCHES "_LV2$")
            install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${format_target},JUCE_PLUGIN_ARTEFACT_FILE>>"
                    DESTINATION "${VK_LV2_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
        endif()
    endforeach()
endfunction()
