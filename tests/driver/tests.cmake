# The command namespaces at wire level through the vornex-headless binary. Node's built-in test
# runner only: no npm packages.
find_program(VORNEX_NODE node)
if(VORNEX_NODE AND TARGET vornex-headless)
    add_test(NAME driver.commands
             COMMAND "${VORNEX_NODE}" --test "${CMAKE_CURRENT_LIST_DIR}/commands.test.mjs"
             WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}")
    set_tests_properties(driver.commands PROPERTIES
        LABELS driver
        TIMEOUT 120
        ENVIRONMENT "VORNEX_HEADLESS_DRIVER=$<TARGET_FILE:vornex-headless>;VORNEX_NAMES_JSON=${VORNEX_GENERATED_DIR}/names.json")
endif()
