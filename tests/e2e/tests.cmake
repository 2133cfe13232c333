# Desktop end-to-end tests: the real program under Xvfb, on pages that the test serves itself at
# http://localhost:<a free port>/. The end-to-end flavour is the same program built once more with
# one difference: it takes its frontend location from VORNEX_E2E_FRONTEND, which each test sets.
# One desktop test runs at a time (the lock): each starts a web engine, and on a machine of two
# cores several at once would only time each other out.
if(TARGET vornex AND NOT WIN32)
    add_executable(vornex-e2e "${CMAKE_SOURCE_DIR}/src/main.cpp")
    target_compile_definitions(vornex-e2e PRIVATE VORNEX_E2E_FLAVOUR)
    target_link_libraries(vornex-e2e PRIVATE vornex_startup vornex_gtk vornex_warnings)
    set(_e2e_shell vornex-e2e)

    # The source of the file drops: a real X drag from another program's window.
    add_executable(vornex-e2e-drag-source "${CMAKE_CURRENT_LIST_DIR}/drag_source.c")
    target_link_libraries(vornex-e2e-drag-source PRIVATE PkgConfig::GTKWEBKIT)
    target_compile_options(vornex-e2e-drag-source PRIVATE -Wall -Wextra $<$<BOOL:${VORNEX_WERROR}>:-Werror>)

    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME e2e_desktop
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_e2e.py"
            --shell $<TARGET_FILE:${_e2e_shell}>
            --drag-source $<TARGET_FILE:vornex-e2e-drag-source>
            --names "${VORNEX_GENERATED_DIR}/names.json"
            --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts")
    set_tests_properties(e2e_desktop PROPERTIES LABELS e2e TIMEOUT 300 RESOURCE_LOCK vornex_desktop)

    # The sample frontend on the page API package, in the same program.
    if(TARGET page-api)
        add_test(NAME e2e_sample
            COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_sample.py"
                --shell $<TARGET_FILE:${_e2e_shell}>
                --api "${VORNEX_PAGE_API_DIR}/dist"
                --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts")
        set_tests_properties(e2e_sample PROPERTIES LABELS e2e TIMEOUT 300 RESOURCE_LOCK vornex_desktop)
    endif()

    # Answers on their way while the page navigates to a page of another origin that hooks prototypes.
    add_test(NAME e2e_race
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_race.py"
            --shell $<TARGET_FILE:${_e2e_shell}>
            --names "${VORNEX_GENERATED_DIR}/names.json"
            --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts")
    set_tests_properties(e2e_race PROPERTIES LABELS e2e TIMEOUT 300 RESOURCE_LOCK vornex_desktop)

    # Pages of other origins holding the application's key, a killed renderer, and a burst of calls.
    add_test(NAME e2e_hostile
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_hostile.py"
            --shell $<TARGET_FILE:${_e2e_shell}>
            --names "${VORNEX_GENERATED_DIR}/names.json"
            --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts")
    set_tests_properties(e2e_hostile PROPERTIES LABELS e2e TIMEOUT 300 RESOURCE_LOCK vornex_desktop)

    # The page shown when the frontend cannot be reached: the same program with its frontend down,
    # dropping connections, then served; and with a frontend behind a self-signed certificate.
    add_test(NAME e2e_unreachable
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_unreachable.py"
            --shell $<TARGET_FILE:${_e2e_shell}>
            --tls-shell $<TARGET_FILE:${_e2e_shell}>
            --api "${VORNEX_PAGE_API_DIR}/dist"
            --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts/unreachable")
    set_tests_properties(e2e_unreachable PROPERTIES LABELS e2e TIMEOUT 300
        RESOURCE_LOCK vornex_desktop)

    # The dev loop: scripts/dev.sh on a scratch folder with the dev flavour of the program (its
    # start URL from the environment, so the test's file server takes a free port of its own).
    add_executable(vornex-dev "${CMAKE_SOURCE_DIR}/src/main.cpp")
    target_compile_definitions(vornex-dev PRIVATE VORNEX_DEV_FLAVOUR)
    target_link_libraries(vornex-dev PRIVATE vornex_startup vornex_gtk vornex_warnings)
    add_test(NAME e2e_dev_loop
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_dev_loop.py"
            --dev-script "${CMAKE_SOURCE_DIR}/scripts/dev.sh"
            --dev-program $<TARGET_FILE:vornex-dev>
            --names "${VORNEX_GENERATED_DIR}/names.json"
            --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts/dev-loop")
    set_tests_properties(e2e_dev_loop PROPERTIES LABELS e2e TIMEOUT 120 RESOURCE_LOCK vornex_desktop)
endif()
