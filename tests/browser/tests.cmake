# The page script in Chromium against the headless driver. The npm packages come from
# scripts/install-deps.sh (npm ci in tests/browser); the test itself installs nothing.
find_program(VORNEX_NODE node)
if(VORNEX_NODE AND TARGET vornex-headless)
    add_test(NAME browser.page_script
             COMMAND "${VORNEX_NODE}" --test "${CMAKE_CURRENT_LIST_DIR}/bridge.test.mjs"
             WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}")
    set_tests_properties(browser.page_script PROPERTIES
        LABELS browser
        TIMEOUT 300
        ENVIRONMENT "VORNEX_HEADLESS_DRIVER=$<TARGET_FILE:vornex-headless>;VORNEX_NAMES_JSON=${VORNEX_GENERATED_DIR}/names.json")
endif()
