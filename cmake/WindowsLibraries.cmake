# The core's libraries when cross-compiling for Windows.
#
# - nlohmann-json and {fmt} are header-only: Debian's copies are used through a folder that links
#   to just them, because mingw-w64 must not search /usr/include (glibc's headers are there).
# - libidn2 has no mingw-w64 package: scripts/build-windows-deps.sh cross-builds Debian's source
#   package into VORNEX_WINDOWS_DEPS.
set(VORNEX_WINDOWS_DEPS "${CMAKE_SOURCE_DIR}/build/windows-deps" CACHE PATH
    "Where scripts/build-windows-deps.sh installed the cross-built libidn2")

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

if(NOT EXISTS "${VORNEX_WINDOWS_DEPS}/lib/libidn2.a")
    message(FATAL_ERROR "no cross-built libidn2 in ${VORNEX_WINDOWS_DEPS}: run scripts/build-windows-deps.sh")
endif()
add_library(vornex_idn2 INTERFACE)
target_include_directories(vornex_idn2 SYSTEM INTERFACE "${VORNEX_WINDOWS_DEPS}/include")
target_link_libraries(vornex_idn2 INTERFACE "${VORNEX_WINDOWS_DEPS}/lib/libidn2.a")
target_compile_definitions(vornex_idn2 INTERFACE IDN2_STATIC)

# Windows headers: wide-character API, no min/max macros, the lean set.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
