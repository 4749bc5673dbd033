# Which folders of src/ the sources of each layer may include, so that lower layers never
# include upper ones. A layer without an entry is not checked.
set(VELMORA_USES_common common)
set(VELMORA_USES_intake common intake)
set(VELMORA_USES_print common print)
set(VELMORA_USES_data common data)
set(VELMORA_USES_server common server)
set(VELMORA_USES_reports_text common reports/text)
set(VELMORA_USES_reports_metafile ${VELMORA_USES_reports_text} reports/metafile)
set(VELMORA_USES_reports_model ${VELMORA_USES_reports_text} reports/model)
set(VELMORA_USES_reports_rtf ${VELMORA_USES_reports_model} reports/metafile reports/rtf)
set(VELMORA_USES_reports_layout ${VELMORA_USES_reports_model} reports/metafile reports/layout)
set(VELMORA_USES_reports_spelling common reports/spelling)
set(VELMORA_USES_reports_plaintext ${VELMORA_USES_reports_layout} reports/plaintext)
set(VELMORA_USES_reports_render
    ${VELMORA_USES_reports_model} reports/metafile reports/rtf reports/layout reports/plaintext reports/render)
set(VELMORA_USES_reports_site ${VELMORA_USES_reports_render} data server reports/site)
set(VELMORA_USES_printing ${VELMORA_USES_reports_render} print data printing)
set(VELMORA_USES_ui ${VELMORA_USES_printing} reports/spelling reports/site intake data server ui)
set(VELMORA_USES_app ${VELMORA_USES_ui} app)

# Adds a build step to target that checks the quoted includes of sources against the
# folders layer may use.
function(velmora_check_includes target layer)
    if(NOT DEFINED VELMORA_USES_${layer})
        return()
    endif()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} "-DUSES=${VELMORA_USES_${layer}}" "-DSOURCES=${ARGN}"
            -DSTAMP=${stamp} -DLAYER=${layer} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        COMMENT "Checking the includes of ${layer}" VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
endfunction()
