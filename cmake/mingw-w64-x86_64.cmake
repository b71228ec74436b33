# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers of the
# POSIX thread model (the one with std::thread, std::mutex and std::future).
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
#
# Every executable links its C and C++ runtimes and the thread library
# statically, so it runs alone, with no runtime DLL beside it. CTest and
# gtest_discover_tests run the executables through Wine (cmake/wine-run).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORRISGATE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORRISGATE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORRISGATE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORRISGATE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORRISGATE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The Wine prefix lives in the build folder, so runs depend on nothing in the
# user's home and a fresh build folder starts from a fresh prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
