# Warnings for the project's own code. JUCE's headers come in as system headers (see
# shared/CMakeLists.txt), so these apply to what we write, not to JUCE.
add_library(vk_warnings INTERFACE)
if(MSVC)
    target_compile_options(vk_warnings INTERFACE /W4 /permissive-)
else()
    target_compile_options(vk_warnings INTERFACE
        -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wunused -Wsign-compare)
endif()
