# A cross build for another processor with Debian's cross compilers
# (g++-TRIPLET) over a sysroot of the target's -dev packages, its programs
# run by qemu-user: `bash setup.sh cross` makes the sysroot and gives
#   -DCMAKE_TOOLCHAIN_FILE=cmake/cross.cmake
#   -DZELMOR_CROSS_TRIPLET=aarch64-linux-gnu   the target's multiarch triplet
#   -DZELMOR_CROSS_SYSROOT=FOLDER              the target's root of files
#   -DZELMOR_CROSS_QEMU=qemu-aarch64           qemu-user's program for it
# CTest runs each test program through the emulator, which takes the
# target's loader and libraries from the sysroot.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELMOR_CROSS_TRIPLET ZELMOR_CROSS_SYSROOT ZELMOR_CROSS_QEMU)
foreach(setting IN ITEMS ZELMOR_CROSS_TRIPLET ZELMOR_CROSS_SYSROOT ZELMOR_CROSS_QEMU)
  if(NOT ${setting})
    message(FATAL_ERROR "cmake/cross.cmake needs -D${setting}=...")
  endif()
endforeach()

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${ZELMOR_CROSS_TRIPLET}")
set(CMAKE_C_COMPILER ${ZELMOR_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZELMOR_CROSS_TRIPLET}-g++)
set(CMAKE_SYSROOT ${ZELMOR_CROSS_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${ZELMOR_CROSS_TRIPLET})

# Headers, libraries and CMake packages from the sysroot only; programs
# (python3, the validators) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${ZELMOR_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (SDL2's and libpng's files) reads the target's .pc files and
# puts their paths under the sysroot.
set(ENV{PKG_CONFIG_LIBDIR}
    "${ZELMOR_CROSS_SYSROOT}/usr/lib/${ZELMOR_CROSS_TRIPLET}/pkgconfig:${ZELMOR_CROSS_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ZELMOR_CROSS_SYSROOT})

set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELMOR_CROSS_QEMU} -L ${ZELMOR_CROSS_SYSROOT})
