# Turns the page scripts under bridge/js/ into C++ string constants at build time. Role-named
# identifiers in the scripts are written as '@name@' inside string literals (so the files stay
# valid, lintable JavaScript) and are replaced here with the names of cmake/ShellNames.cmake.

function(vornex_embed_page_scripts target)
    file(GLOB _scripts CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bridge/js/*.js")
    set(_out "${VORNEX_GENERATED_DIR}/vornex/page_scripts.hpp")
    set(_names_args "")
    list(LENGTH VORNEX_NAMES _n)
    if(_n GREATER 0)
        string(REPLACE ";" "\\;" _escaped "${VORNEX_NAMES}")
    endif()
    add_custom_command(
        OUTPUT "${_out}"
        COMMAND "${CMAKE_COMMAND}" "-DOUT=${_out}" "-DSCRIPTS=${_scripts}" "-DNAMES_JSON=${VORNEX_GENERATED_DIR}/names.json"
                -P "${CMAKE_SOURCE_DIR}/cmake/embed_page_scripts.cmake"
        DEPENDS ${_scripts} "${CMAKE_SOURCE_DIR}/cmake/embed_page_scripts.cmake" "${VORNEX_GENERATED_DIR}/names.json"
        COMMENT "Embedding page scripts"
        VERBATIM)
    add_custom_target(${target}_page_scripts DEPENDS "${_out}")
    add_dependencies(${target} ${target}_page_scripts)
endfunction()

# The page shown when the application cannot be reached (resources/unreachable/) and the icon it
# shows, as C++ constants in vornex/unreachable_page_sources.hpp.
function(vornex_embed_unreachable_page target)
    set(_dir "${CMAKE_SOURCE_DIR}/resources/unreachable")
    set(_icon "${CMAKE_SOURCE_DIR}/resources/icons/256.png")
    set(_out "${VORNEX_GENERATED_DIR}/vornex/unreachable_page_sources.hpp")
    add_custom_command(
        OUTPUT "${_out}"
        COMMAND "${CMAKE_COMMAND}" "-DOUT=${_out}" "-DHTML=${_dir}/unreachable.html" "-DSTYLE=${_dir}/unreachable.css"
                "-DSCRIPT=${_dir}/unreachable.js" "-DICON=${_icon}"
                -P "${CMAKE_SOURCE_DIR}/cmake/embed_unreachable_page.cmake"
        DEPENDS "${_dir}/unreachable.html" "${_dir}/unreachable.css" "${_dir}/unreachable.js" "${_icon}"
                "${CMAKE_SOURCE_DIR}/cmake/embed_unreachable_page.cmake"
        COMMENT "Embedding the unreachable page"
        VERBATIM)
    add_custom_target(${target}_unreachable_page DEPENDS "${_out}")
    add_dependencies(${target} ${target}_unreachable_page)
endfunction()
