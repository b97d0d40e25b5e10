# Options shared by every target of ours.
#
# The pixel rules mix 32-bit integer arithmetic with IEEE double arithmetic, and
# every build must produce the same bytes: no fused multiply-add, no x87
# extended precision on 32-bit x86, no fast-math.
add_library(vanisk_options INTERFACE)
target_compile_options(vanisk_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -ffp-contract=off -fno-fast-math)
# Warnings stop the build only where asked (CI asks): a newer compiler than
# ours finds new ones, and a user's plain build should not fail for them.
if(VANISK_WERROR)
  target_compile_options(vanisk_options INTERFACE -Werror)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i[3-6]86" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(vanisk_options INTERFACE -msse2 -mfpmath=sse)
endif()
if(VANISK_SANITIZE)
  target_compile_options(vanisk_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vanisk_options INTERFACE -fsanitize=address,undefined)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12's -Wrestrict misfires on std::string concatenation (GCC bug
  # 105329), in 32-bit builds and, on some code, in 64-bit ones too; the
  # warning has no true findings here.
  target_compile_options(vanisk_options INTERFACE -Wno-restrict)
endif()
if(VANISK_FUZZ)
  # Coverage feedback for libFuzzer in every library of ours; the fuzz
  # targets themselves add the fuzzer's main. Any finding aborts the run.
  target_compile_options(vanisk_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  target_link_options(vanisk_options INTERFACE -fsanitize=address,undefined)
endif()

# The .cpp files of the given folders for this platform: a file named
# *_posix.cpp or *_win32.cpp is one platform's half of a shared header.
function(vanisk_platform_sources result)
  set(sources)
  foreach(folder ${ARGN})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${result} ${sources} PARENT_SCOPE)
endfunction()
