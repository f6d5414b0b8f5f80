# Format-binding configuration shared by both plug-ins: the VST2 declaration layer and the VST2
# client in front of JUCE's wrapper, what each format's binary exports, and the AU/AAX switches.

# JUCE's VST2 wrapper, and its VST3 wrapper when the VST3 build replaces the VST2 one, compile
# against the VST2 ABI. The SDK is not available here: bindings/vst2 declares what they use.
juce_set_vst2_sdk_path("${CMAKE_CURRENT_LIST_DIR}/vst2")

# The VST2 targets compile bindings/vst2/Vst2Client.cpp (JUCE's VST2 wrapper behind the project's
# own process entry) in place of JUCE's juce_audio_plugin_client_VST2.cpp.
get_target_property(_vk_vst2_client_sources juce_audio_plugin_client_VST INTERFACE_SOURCES)
list(FILTER _vk_vst2_client_sources EXCLUDE REGEX "/juce_audio_plugin_client_VST2\\.cpp$")
list(APPEND _vk_vst2_client_sources "${CMAKE_CURRENT_LIST_DIR}/vst2/Vst2Client.cpp")
set_target_properties(juce_audio_plugin_client_VST PROPERTIES INTERFACE_SOURCES "${_vk_vst2_client_sources}")

# Likewise the VST3 targets compile bindings/vst3/Vst3Client.cpp (JUCE's VST3 wrapper with the
# project's state reading in front of its component) in place of juce_audio_plugin_client_VST3.cpp.
get_target_property(_vk_vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER _vk_vst3_client_sources EXCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
list(APPEND _vk_vst3_client_sources "${CMAKE_CURRENT_LIST_DIR}/vst3/Vst3Client.cpp")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${_vk_vst3_client_sources}")

# A format binary exports its entry points and nothing else: no symbol of JUCE, of the standard
# library's templates or of the static libraries may clash with a host's. Unused code is dropped.
# (GNU toolchains, MinGW included; on macOS JUCE's own export lists apply, and MSVC exports only
# what is marked.)
function(vk_limit_exports format_target)
    if(MINGW)
        # A DLL exports what JUCE marks __declspec(dllexport), its entry points, and nothing of the
        # static libraries; the C++ runtime and threads are linked in, so that it needs only the
        # system's DLLs.
        target_link_options(${format_target} PRIVATE -static -Wl,--exclude-libs,ALL -Wl,--gc-sections)
        return()
    endif()
    if(APPLE OR WIN32)
        return()
    endif()
    set(map "")
    if(format_target MATCHES "_VST$")
        set(map vst2.map)
    elseif(format_target MATCHES "_VST3$")
        set(map vst3.map)
    elseif(format_target MATCHES "_LV2$")
        set(map lv2.map)
    endif()
    if(map)
        target_link_options(${format_target} PRIVATE "-Wl,--version-script=${VK_BINDINGS_DIR}/exports/${map}")
        set_property(TARGET ${format_target} APPEND PROPERTY LINK_DEPENDS "${VK_BINDINGS_DIR}/exports/${map}")
    endif()
    target_link_options(${format_target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--gc-sections)
    # clang links its sanitizer runtimes into executables only: a sanitized plug-in takes them from
    # the (sanitized) host that loads it, so JUCE's --no-undefined cannot hold there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize")
        target_link_options(${format_target} PRIVATE -Wl,-z,undefs)
    endif()
endfunction()
set(VK_BINDINGS_DIR "${CMAKE_CURRENT_LIST_DIR}")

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
