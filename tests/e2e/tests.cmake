# Desktop end-to-end tests: the real program under Xvfb, on pages that the test serves itself at
# http://localhost:7006/. A build whose frontend is elsewhere gets the same program built once
# more with that frontend location, and nothing else changed.
if(TARGET vornex AND NOT WIN32)
    set(_e2e_frontend "http://localhost:7006/")
    if(VORNEX_FRONTEND_URL STREQUAL _e2e_frontend)
        set(_e2e_shell vornex)
    else()
        add_executable(vornex-e2e "${CMAKE_SOURCE_DIR}/src/main.cpp")
        target_compile_definitions(vornex-e2e PRIVATE VORNEX_TEST_FRONTEND="${_e2e_frontend}")
        target_link_libraries(vornex-e2e PRIVATE vornex_startup vornex_gtk vornex_warnings)
        set(_e2e_shell vornex-e2e)
    endif()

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
    # The pages live at one fixed origin, so the test holds port 7006 while it runs.
    set_tests_properties(e2e_desktop PROPERTIES LABELS e2e TIMEOUT 300 RESOURCE_LOCK vornex_port_7006)

    # The sample frontend on the page API package, in the same program.
    if(TARGET page-api)
        add_test(NAME e2e_sample
            COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_sample.py"
                --shell $<TARGET_FILE:${_e2e_shell}>
                --api "${VORNEX_PAGE_API_DIR}/dist"
                --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts")
        set_tests_properties(e2e_sample PROPERTIES LABELS e2e TIMEOUT 300 RESOURCE_LOCK vornex_port_7006)
    endif()

    # Pages of other origins holding the application's key, a killed renderer, and a burst of calls.
    add_test(NAME e2e_hostile
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_hostile.py"
            --shell $<TARGET_FILE:${_e2e_shell}>
            --names "${VORNEX_GENERATED_DIR}/names.json"
            --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts")
    set_tests_properties(e2e_hostile PROPERTIES LABELS e2e TIMEOUT 300 RESOURCE_LOCK vornex_port_7006)

    # The page shown when the frontend cannot be reached: the same program with its frontend down,
    # dropping connections, then served; and a flavour whose frontend has a self-signed
    # certificate, served by the test on a fixed port of its own.
    add_executable(vornex-e2e-tls "${CMAKE_SOURCE_DIR}/src/main.cpp")
    target_compile_definitions(vornex-e2e-tls PRIVATE VORNEX_TEST_FRONTEND="https://localhost:7443/")
    target_link_libraries(vornex-e2e-tls PRIVATE vornex_startup vornex_gtk vornex_warnings)
    add_test(NAME e2e_unreachable
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_unreachable.py"
            --shell $<TARGET_FILE:${_e2e_shell}>
            --tls-shell $<TARGET_FILE:vornex-e2e-tls>
            --api "${VORNEX_PAGE_API_DIR}/dist"
            --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts/unreachable")
    set_tests_properties(e2e_unreachable PROPERTIES LABELS e2e TIMEOUT 300
        RESOURCE_LOCK "vornex_port_7006;vornex_port_7443")
endif()

# The hosted app's life in its window: links, popups, downloads, permissions, Back, a hung page,
# the first paint. A flavour of its own with its frontend on a port of its own.
if(TARGET vornex AND NOT WIN32)
    add_executable(vornex-e2e-hosted "${CMAKE_SOURCE_DIR}/src/main.cpp")
    target_compile_definitions(vornex-e2e-hosted PRIVATE VORNEX_TEST_FRONTEND="http://localhost:7131/")
    target_link_libraries(vornex-e2e-hosted PRIVATE vornex_startup vornex_gtk vornex_warnings)
    add_test(NAME e2e_hosted
        COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/run_hosted.py"
            --shell $<TARGET_FILE:vornex-e2e-hosted>
            --names "${VORNEX_GENERATED_DIR}/names.json"
            --artifacts "${CMAKE_BINARY_DIR}/e2e-artifacts/hosted")
    set_tests_properties(e2e_hosted PROPERTIES LABELS e2e TIMEOUT 300 RESOURCE_LOCK vornex_port_7131)
endif()
