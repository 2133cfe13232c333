# The page API package: its types (a consumer that compiles, one that must not, the packed
# tarball installed and compiled against, a build for another shell word) and its modules in
# Chromium against the headless driver.
if(TARGET page-api)
    add_test(NAME page_api.types
             COMMAND "${VORNEX_NODE}" --test "${CMAKE_CURRENT_LIST_DIR}/types.test.mjs"
             WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}")
    set_tests_properties(page_api.types PROPERTIES
        LABELS page_api
        TIMEOUT 300
        ENVIRONMENT "VORNEX_PAGE_API_DIR=${VORNEX_PAGE_API_DIR};VORNEX_NAMES_JSON=${VORNEX_GENERATED_DIR}/names.json")
    if(TARGET vornex-headless)
        add_test(NAME page_api.browser
                 COMMAND "${VORNEX_NODE}" --test "${CMAKE_CURRENT_LIST_DIR}/browser.test.mjs"
                 WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}")
        set_tests_properties(page_api.browser PROPERTIES
            LABELS "page_api;browser"
            TIMEOUT 300
            ENVIRONMENT "VORNEX_HEADLESS_DRIVER=$<TARGET_FILE:vornex-headless>;VORNEX_NAMES_JSON=${VORNEX_GENERATED_DIR}/names.json;VORNEX_PAGE_API_DIR=${VORNEX_PAGE_API_DIR}")
    endif()
endif()
