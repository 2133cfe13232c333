# The core's libraries when cross-compiling for Windows.
#
# nlohmann-json and {fmt} are header-only: Debian's copies are used through a folder that links to
# just them, because mingw-w64 must not search /usr/include (glibc's headers are there). The core
# needs no other library: the URL parser's UTS 46 tables are part of its source.

set(_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_host_headers}")
foreach(_library fmt nlohmann)
    if(NOT EXISTS "/usr/include/${_library}")
        message(FATAL_ERROR "/usr/include/${_library} is missing: run scripts/install-deps.sh")
    endif()
    file(CREATE_LINK "/usr/include/${_library}" "${_host_headers}/${_library}" SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${_host_headers}")
add_library(fmt::fmt-header-only INTERFACE IMPORTED)
target_include_directories(fmt::fmt-header-only SYSTEM INTERFACE "${_host_headers}")
target_compile_definitions(fmt::fmt-header-only INTERFACE FMT_HEADER_ONLY=1)

# Windows headers: wide-character API, no min/max macros, the lean set.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
