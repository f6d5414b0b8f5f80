# Format-binding configuration shared by both plug-ins: project warning flags, the VST2
# declaration layer, and the helper that turns a plug-in's core library into JUCE plug-in targets
# (one per format) with their install rules.

# Warnings for the project's own code. JUCE's headers come in as system headers (see
# shared/CMakeLists.txt), so these apply to what we write, not to JUCE.
add_library(vk_warnings INTERFACE)
target_compile_options(vk_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    -Wunused -Wsign-compare -Wno-deprecated-declarations)

# JUCE's VST2 wrapper, and its VST3 wrapper when the VST3 build replaces the VST2 one, compile
# against the VST2 ABI. The SDK is not available here: bindings/vst2 declares what they use.
juce_set_vst2_sdk_path("${CMAKE_CURRENT_LIST_DIR}/vst2")

# The VST2 targets compile bindings/vst2/Vst2Client.cpp (JUCE's VST2 wrapper behind the project's
# own process entry) in place of JUCE's juce_audio_plugin_client_VST2.cpp.
get_target_property(_vk_vst2_client_sources juce_audio_plugin_client_VST INTERFACE_SOURCES)
list(FILTER _vk_vst2_client_sources EXCLUDE REGEX "/juce_audio_plugin_client_VST2\\.cpp$")
list(APPEND _vk_vst2_client_sources "${CMAKE_CURRENT_LIST_DIR}/vst2/Vst2Client.cpp")
set_target_properties(juce_audio_plugin_client_VST PROPERTIES INTERFACE_SOURCES "${_vk_vst2_client_sources}")

# AU and AAX need SDKs this platform does not have. Where they exist, these switches add the
# formats to every plug-in:
#   -DVK_BUILD_AU=ON              on macOS, with a JUCE that has its AU client
#   -DVK_AAX_SDK_PATH=/path/to/aax-sdk
option(VK_BUILD_AU "Build AU versions (macOS only)" OFF)
set(VK_AAX_SDK_PATH "" CACHE PATH "AAX SDK folder; when given, AAX versions are built")

set(VK_EXTRA_FORMATS "")
if(VK_BUILD_AU)
    if(APPLE)
        list(APPEND VK_EXTRA_FORMATS AU)
    else()
        message(WARNING "VK_BUILD_AU needs macOS; ignored")
    endif()
endif()
if(VK_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${VK_AAX_SDK_PATH}")
    list(APPEND VK_EXTRA_FORMATS AAX)
endif()

# vk_add_plugin(<Target> CORE <core library> <juce_add_plugin arguments...>)
# Creates the JUCE plug-in targets for one product. The processor, engine and editor live in the
# CORE static library (shared with the tests); the plug-in target adds only the entry point
# (createPluginFilter) and JUCE's format wrappers, which need the JucePlugin_* macros.
function(vk_add_plugin target)
    cmake_parse_arguments(ARG "" "CORE;LV2_URI;ENTRY" "FORMATS" ${ARGN})
    juce_add_plugin(${target} ${ARG_UNPARSED_ARGUMENTS} FORMATS ${ARG_FORMATS} ${VK_EXTRA_FORMATS})

    target_sources(${target} PRIVATE ${ARG_ENTRY})
    target_link_libraries(${target} PRIVATE ${ARG_CORE} vk_warnings)
    # JUCE falls back to the product name as LV2 URI unless this macro is set explicitly.
    target_compile_definitions(${target} PUBLIC JucePlugin_LV2URI="${ARG_LV2_URI}")

    get_target_property(formats ${target} JUCE_ACTIVE_PLUGIN_TARGETS)
    foreach(format_target IN LISTS formats)
        # JUCE's wrapper sources trip this GCC 12 warning inside JUCE's own headers.
        target_compile_options(${format_target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
        # Export only the format's entry points (they live in the wrapper's own sources): nothing
        # from the static libraries, such as the LV2 host library the shared code carries, may
        # clash with a host's symbols.
        target_link_options(${format_target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--gc-sections)
        # clang links its sanitizer runtimes into executables only: a sanitized plug-in takes them
        # from the (sanitized) host that loads it, so JUCE's --no-undefined cannot hold there.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize")
            target_link_options(${format_target} PRIVATE -Wl,-z,undefs)
        endif()
        if(format_target MATCHES "_Standalone$")
            install(TARGETS ${format_target} RUNTIME DESTINATION "${VK_APP_INSTALL_DIR}")
        elseif(format_target MATCHES "_VST$")
            # Linux hosts list a VST2 plug-in by its file name: "++varimo.so", no "lib".
            set_target_properties(${format_target} PROPERTIES PREFIX "")
            install(TARGETS ${format_target} LIBRARY DESTINATION "${VK_VST2_INSTALL_DIR}")
        elseif(format_target MATCHES "_VST3$")
            install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${format_target},JUCE_PLUGIN_ARTEFACT_FILE>>"
                    DESTINATION "${VK_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
        elseif(format_target MATCHES "_LV2$")
            install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${format_target},JUCE_PLUGIN_ARTEFACT_FILE>>"
                    DESTINATION "${VK_LV2_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
        endif()
    endforeach()
endfunction()
