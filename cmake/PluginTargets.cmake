# vk_add_plugin(<Target>
#     NAME <name>                the plug-in's name: description, product, VST2 effect, VST3 class, AAX names
#     NAMESPACE <namespace>      the C++ namespace of its generated identity header
#     CODE <four characters>     VST2 unique ID, AAX product ID
#     BUNDLE_ID <reverse domain> bundle identifiers and the AAX effect identifier
#     LV2_URI <uri>
#     LV2_CLASS <LV2 plug-in class>   CompressorPlugin, SpatialPlugin, ...
#     AAX_CATEGORY <SoundField|Dynamics>
#     [VST3_CATEGORIES <categories...>]
#     SOURCES <processor, engine and editor sources...>
#     ENTRY <the source with createPluginFilter>
#     FORMATS <JUCE formats...>)
#
# The one place a plug-in's identity is written. It generates <Target>Identity.h (the identity the
# bindings and tests read, with the maker and the project version), builds the processor, engine
# and editor once into the static library <target>_core (shared with the tests), and makes JUCE's
# format targets from it with their install rules and export lists.

set(_vk_aax_category_SoundField 512)
set(_vk_aax_category_Dynamics 2)

function(vk_add_plugin target)
    cmake_parse_arguments(VK "" "NAME;NAMESPACE;CODE;BUNDLE_ID;LV2_URI;LV2_CLASS;AAX_CATEGORY;ENTRY" "VST3_CATEGORIES;SOURCES;FORMATS" ${ARGN})

    set(VK_AAX_CATEGORY_VALUE ${_vk_aax_category_${VK_AAX_CATEGORY}})
    if(NOT VK_AAX_CATEGORY_VALUE)
        message(FATAL_ERROR "vk_add_plugin: unknown AAX category '${VK_AAX_CATEGORY}'")
    endif()
    foreach(variable IN ITEMS VK_COMPANY_NAME VK_COMPANY_CODE VK_COMPANY_WEBSITE VK_COMPANY_EMAIL)
        set(${variable} "${${variable}}")
    endforeach()
    string(REPLACE ";" "|" VK_VST3_CATEGORY_TEXT "${VK_VST3_CATEGORIES}")
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/generated")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/PluginIdentity.h.in" "${generated}/${target}Identity.h" @ONLY)

    string(TOLOWER "${target}_core" core)
    add_library(${core} STATIC ${VK_SOURCES})
    target_include_directories(${core} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${generated} ${PROJECT_SOURCE_DIR}/plugins)
    target_link_libraries(${core} PUBLIC vk_shared PRIVATE vk_warnings)
    set_target_properties(${core} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden)

    # The plug-in's formats that this build makes (VK_PLUGIN_FORMATS). LV2 is the project's own
    # binding (bindings/lv2), not JUCE's wrapper.
    set(formats_built "")
    foreach(format IN LISTS VK_FORMATS)
        if(format IN_LIST VK_PLUGIN_FORMATS)
            list(APPEND formats_built ${format})
        endif()
    endforeach()
    set(juce_formats ${formats_built})
    list(REMOVE_ITEM juce_formats LV2)

    set(vst3_categories)
    if(VK_VST3_CATEGORIES)
        set(vst3_categories VST3_CATEGORIES ${VK_VST3_CATEGORIES})
    endif()

    juce_add_plugin(${target}
        PRODUCT_NAME "${VK_NAME}"
        PLUGIN_NAME "${VK_NAME}"
        DESCRIPTION "${VK_NAME}"
        COMPANY_NAME "${VK_COMPANY_NAME}"
        COMPANY_WEBSITE "${VK_COMPANY_WEBSITE}"
        COMPANY_EMAIL "${VK_COMPANY_EMAIL}"
        BUNDLE_ID "${VK_BUNDLE_ID}"
        VERSION ${PROJECT_VERSION}
        PLUGIN_MANUFACTURER_CODE ${VK_COMPANY_CODE}
        PLUGIN_CODE ${VK_CODE}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        ${vst3_categories}
        AAX_CATEGORY AAX_ePlugInCategory_${VK_AAX_CATEGORY}
        FORMATS ${juce_formats} ${VK_EXTRA_FORMATS})

    target_sources(${target} PRIVATE ${VK_ENTRY})
    target_link_libraries(${target} PRIVATE ${core} vk_audio_processors vk_warnings)

    if("LV2" IN_LIST formats_built)
        vk_add_lv2_bundle(${target} "${VK_NAME}" ${VK_NAMESPACE} ${core} "${VK_ENTRY}")
    endif()

    # The tests find every plug-in's built bundles through this list.
    set_property(GLOBAL APPEND PROPERTY VK_PLUGIN_TARGETS ${target})
    set_property(TARGET ${target} PROPERTY VK_PLUGIN_NAME "${VK_NAME}")

    get_target_property(formats ${target} JUCE_ACTIVE_PLUGIN_TARGETS)
    foreach(format_target IN LISTS formats)
        # JUCE's wrapper sources trip this GCC 12 warning inside JUCE's own headers.
        target_compile_options(${format_target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
        vk_limit_exports(${format_target})

        if(format_target MATCHES "_Standalone$")
            install(TARGETS ${format_target} RUNTIME DESTINATION "${VK_APP_INSTALL_DIR}")
        elseif(format_target MATCHES "_VST$")
            # Hosts list a VST2 plug-in by its file name: "++varimo.so" or "++varimo.dll", no "lib".
            set_target_properties(${format_target} PROPERTIES PREFIX "")
            install(TARGETS ${format_target} LIBRARY DESTINATION "${VK_VST2_INSTALL_DIR}")
        elseif(format_target MATCHES "_AU$")
            install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${format_target},JUCE_PLUGIN_ARTEFACT_FILE>>"
                    DESTINATION "${VK_AU_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
        elseif(format_target MATCHES "_VST3$")
            # The VST3 client reads a host's state with the bindings' VST3 state reader.
            target_link_libraries(${format_target} PRIVATE vk_bindings)
            install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${format_target},JUCE_PLUGIN_ARTEFACT_FILE>>"
                    DESTINATION "${VK_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
        endif()
    endforeach()
endfunction()

# The LV2 bundle <name>.lv2 of a plug-in: the binary from the project's LV2 binding, the plug-in's
# processor and its entry, and the TTL files written when the binary is built by <Target>_lv2_turtle,
# a writer built from the same generated source as the binary (bindings/lv2/WriteTurtle.cpp). The
# bundle's folder is the target's VK_BUNDLE_DIR.
function(vk_add_lv2_bundle target name namespace core entry)
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/generated")
    set(VK_TARGET ${target})
    set(VK_NAMESPACE ${namespace})
    configure_file("${PROJECT_SOURCE_DIR}/cmake/Lv2Plugin.cpp.in" "${generated}/${target}Lv2Plugin.cpp" @ONLY)

    set(bundle "${CMAKE_CURRENT_BINARY_DIR}/${target}_artefacts/$<CONFIG>/LV2/${name}.lv2")
    add_library(${target}_LV2 MODULE "${generated}/${target}Lv2Plugin.cpp" ${entry})
    target_link_libraries(${target}_LV2 PRIVATE vk_lv2_entry ${core} vk_audio_processors vk_warnings)
    set_target_properties(${target}_LV2 PROPERTIES
        OUTPUT_NAME "${name}"
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY "${bundle}"
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden
        VK_BUNDLE_DIR "${bundle}")
    vk_limit_exports(${target}_LV2)

    add_executable(${target}_lv2_turtle "${PROJECT_SOURCE_DIR}/bindings/lv2/WriteTurtle.cpp" "${generated}/${target}Lv2Plugin.cpp")
    target_link_libraries(${target}_lv2_turtle PRIVATE ${core} vk_bindings vk_warnings)
    add_dependencies(${target}_LV2 ${target}_lv2_turtle)
    add_custom_command(TARGET ${target}_LV2 POST_BUILD
        COMMAND ${target}_lv2_turtle "${bundle}" "$<TARGET_FILE_NAME:${target}_LV2>"
        VERBATIM)

    install(DIRECTORY "${bundle}" DESTINATION "${VK_LV2_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
endfunction()
