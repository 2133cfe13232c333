# The portable core is built as one static library a layer. A layer's headers are reachable only
# through its own target: each gets an include root of its own under build/layers/ holding links
# to just its headers, and a layer sees the roots of the layers it links and nothing else. An
# include that points up the layers therefore does not compile.
#
#     vornex_layer(<target> SOURCES <files or globs> HEADERS <files or globs> LINKS <targets>)
#
# Paths are relative to the source folder. LINKS are the layers (and libraries) below this one
# whose headers this layer's headers include; they reach whoever links this layer.
function(vornex_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;HEADERS;LINKS")
    list(TRANSFORM arg_SOURCES PREPEND "${CMAKE_SOURCE_DIR}/")
    list(TRANSFORM arg_HEADERS PREPEND "${CMAKE_SOURCE_DIR}/")
    file(GLOB _sources CONFIGURE_DEPENDS ${arg_SOURCES})
    file(GLOB _headers CONFIGURE_DEPENDS ${arg_HEADERS})

    set(_root "${CMAKE_BINARY_DIR}/layers/${target}")
    file(REMOVE_RECURSE "${_root}")
    foreach(_header IN LISTS _headers)
        file(RELATIVE_PATH _relative "${CMAKE_SOURCE_DIR}" "${_header}")
        get_filename_component(_folder "${_root}/${_relative}" DIRECTORY)
        file(MAKE_DIRECTORY "${_folder}")
        file(CREATE_LINK "${_header}" "${_root}/${_relative}" SYMBOLIC)
    endforeach()

    if(_sources)
        add_library(${target} STATIC ${_sources})
        target_include_directories(${target} PUBLIC "${_root}")
        target_link_libraries(${target} PUBLIC ${arg_LINKS} PRIVATE vornex_warnings)
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${_root}")
        target_link_libraries(${target} INTERFACE ${arg_LINKS})
    endif()
endfunction()
