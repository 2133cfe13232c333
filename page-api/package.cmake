# The typed page API package (@vornex/api), built for this build's role names into
# <build>/page-api: the sources compiled by TypeScript with the names of generated/names.json.
# TypeScript comes from npm (scripts/install-deps.sh runs `npm ci` in page-api/).
if(NOT WIN32)
    find_program(VORNEX_NODE node)
    set(VORNEX_PAGE_API_DIR "${CMAKE_BINARY_DIR}/page-api")
    set(_page_api "${CMAKE_SOURCE_DIR}/page-api")
    if(VORNEX_NODE AND EXISTS "${_page_api}/node_modules/typescript/bin/tsc")
        file(GLOB _page_api_sources CONFIGURE_DEPENDS "${_page_api}/src/*.ts")
        add_custom_command(
            OUTPUT "${VORNEX_PAGE_API_DIR}/dist/index.js"
            COMMAND "${VORNEX_NODE}" "${_page_api}/build.mjs" --names "${VORNEX_GENERATED_DIR}/names.json"
                    --out "${VORNEX_PAGE_API_DIR}"
            DEPENDS ${_page_api_sources} "${_page_api}/build.mjs" "${_page_api}/package.json"
                    "${_page_api}/tsconfig.json" "${_page_api}/README.md" "${VORNEX_GENERATED_DIR}/names.json"
            COMMENT "Building the page API package for this build's names"
            VERBATIM)
        add_custom_target(page-api ALL DEPENDS "${VORNEX_PAGE_API_DIR}/dist/index.js")
    else()
        message(STATUS "page API package: not built (needs node and `npm ci` in page-api/, see scripts/install-deps.sh)")
    endif()
endif()
