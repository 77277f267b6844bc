# Third-party libraries, all from Debian's packages (deps/debian-packages.txt).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
if(EMBER_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(EMBER_BENCH)
    find_package(benchmark REQUIRED)
endif()

# Static builds take Lua's static archive, as a shipped client links it: every
# C API call is then a direct call, not one through the dynamic linker's table.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
add_library(ember_lua INTERFACE)
if(EMBER_SHARED_LIBS)
    target_link_libraries(ember_lua INTERFACE PkgConfig::LUA)
else()
    find_library(LUA_STATIC_LIBRARY NAMES liblua5.4.a HINTS ${LUA_LIBRARY_DIRS} REQUIRED)
    target_include_directories(ember_lua SYSTEM INTERFACE ${LUA_INCLUDE_DIRS})
    target_link_libraries(ember_lua INTERFACE ${LUA_STATIC_LIBRARY} m ${CMAKE_DL_LIBS})
endif()

# Debian's static archive is not position-independent: shared builds take the
# shared one.
if(EMBER_SHARED_LIBS)
    find_library(LPEG_LIBRARY NAMES lua5.4-lpeg REQUIRED)
else()
    find_library(LPEG_LIBRARY NAMES liblua5.4-lpeg.a lua5.4-lpeg REQUIRED)
endif()
add_library(ember_lpeg INTERFACE)
target_link_libraries(ember_lpeg INTERFACE ${LPEG_LIBRARY} ember_lua)

# Header-only libraries.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(ember_asio INTERFACE)
target_include_directories(ember_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(ember_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(ember_asio INTERFACE Threads::Threads)

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(ember_rapidjson INTERFACE)
target_include_directories(ember_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(ember_stb INTERFACE)
target_include_directories(ember_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

# Audio decoding and the mix file (WAV, OGG Vorbis, MP3).
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_library(ember_sndfile INTERFACE)
target_link_libraries(ember_sndfile INTERFACE PkgConfig::SNDFILE)

# CRC-32 with the carry-less multiply instructions where the CPU has them.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
