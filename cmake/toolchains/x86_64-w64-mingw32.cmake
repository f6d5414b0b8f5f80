# Windows x86_64 from Linux with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix). The posix thread
# model gives std::thread and std::mutex, which JUCE and the plug-ins use; the plug-ins link the C++
# runtime and the threads statically (bindings/Formats.cmake), so the DLLs need only Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vk_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vk_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vk_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_vk_mingw}-windres)

# Libraries and headers from the MinGW tree only; programs (JUCE's juceaide, built for the build
# machine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_vk_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
