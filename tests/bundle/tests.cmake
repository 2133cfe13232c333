# The installer-kind marker: the packaging tool patches a copy of the headless driver, which
# must then answer `plugin:app|bundle_type` with the new kind.
if(TARGET vornex-headless AND TARGET vornex-bundle-marker)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME bundle_marker
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/bundle_marker_test.py
            $<TARGET_FILE:vornex-bundle-marker> $<TARGET_FILE:vornex-headless>
            ${VORNEX_GENERATED_DIR}/names.json ${VORNEX_FRONTEND_URL})
    set_tests_properties(bundle_marker PROPERTIES LABELS bundle)
endif()
