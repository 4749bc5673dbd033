# One place for the language level, warnings and strict Qt defines of every target.
add_library(velmora_config INTERFACE)
target_compile_features(velmora_config INTERFACE cxx_std_20)
target_compile_options(velmora_config INTERFACE
    -Wall -Wextra -Werror -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor)
target_compile_definitions(velmora_config INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_FOREACH
    VELMORA_VERSION_TEXT="6.00")
if(VELMORA_SANITIZE OR VELMORA_FUZZ)
    target_compile_options(velmora_config INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(velmora_config INTERFACE -fsanitize=address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/VelmoraLayers.cmake)

# velmora_layer(<layer> LIBS <libraries> [DIR <folder>]): the static library velmora_<layer>
# from every source file of src/<layer> (or of <folder> below the current one). Lower layers
# that exist are linked by the caller's LIBS. The build fails when a source includes a folder
# its layer may not use (cmake/VelmoraLayers.cmake).
function(velmora_layer layer)
    cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
    set(folder ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARG_DIR)
        set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    if(NOT sources)
        return()
    endif()
    add_library(velmora_${layer} STATIC ${sources})
    target_include_directories(velmora_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmora_${layer} PUBLIC velmora_config ${ARG_LIBS})
    velmora_check_includes(velmora_${layer} ${layer} ${sources})
endfunction()

# The velmora_<layer> targets among the given layers that exist.
function(velmora_existing_layers out)
    set(result)
    foreach(layer ${ARGN})
        if(TARGET velmora_${layer})
            list(APPEND result velmora_${layer})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

if(VELMORA_FUZZ)
    # Coverage feedback for the fuzzers from every library they exercise.
    target_compile_options(velmora_config INTERFACE -fsanitize=fuzzer-no-link)
endif()
