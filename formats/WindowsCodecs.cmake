# libspng and giflib for the Windows cross build. Debian packages no MinGW build of either, so
# they are built here, as static libraries, from Debian's own source packages at the versions the
# Linux build's system packages have: both systems then read a card with the same code. The
# sources are fetched once into the build folder (scripts/debian-source); zlib is MinGW's
# (libz-mingw-w64-dev).
set(KORVEL_SPNG_SOURCE_VERSION 0.7.3-3)
set(KORVEL_GIFLIB_SOURCE_VERSION 5.2.1-2.5+deb12u1)

set(sources ${CMAKE_BINARY_DIR}/debian-sources)
set(spng_dir ${sources}/libspng_${KORVEL_SPNG_SOURCE_VERSION})
set(gif_dir ${sources}/giflib_${KORVEL_GIFLIB_SOURCE_VERSION})
execute_process(
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/debian-source ${sources}
    libspng=${KORVEL_SPNG_SOURCE_VERSION} giflib=${KORVEL_GIFLIB_SOURCE_VERSION}
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "The libspng and giflib sources could not be fetched")
endif()

# -static links MinGW's libz.a into the programs.
find_package(ZLIB REQUIRED)

# As Debian builds it: zlib, no architecture-specific paths (its enable_opt=false).
add_library(korvel_spng STATIC ${spng_dir}/spng/spng.c)
target_compile_definitions(korvel_spng PUBLIC SPNG_STATIC PRIVATE SPNG_DISABLE_OPT)
target_include_directories(korvel_spng SYSTEM PUBLIC ${spng_dir}/spng)
target_link_libraries(korvel_spng PUBLIC ZLIB::ZLIB)

# The library part of giflib's Makefile that reading and writing need.
add_library(korvel_gif STATIC
  ${gif_dir}/dgif_lib.c ${gif_dir}/egif_lib.c ${gif_dir}/gifalloc.c ${gif_dir}/gif_err.c
  ${gif_dir}/gif_hash.c ${gif_dir}/openbsd-reallocarray.c)
target_include_directories(korvel_gif SYSTEM PUBLIC ${gif_dir})

# Their code is theirs: its warnings are not ours to fix, and must not fail a -Werror build.
set_target_properties(korvel_spng korvel_gif PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
target_compile_options(korvel_spng PRIVATE -w)
target_compile_options(korvel_gif PRIVATE -w)
