# Fails unless every program is stripped (has no symbol table). CPack runs it on the programs it
# is about to pack; a test runs it on programs of its own:
#   cmake -DCPACK_KT_READELF=readelf -DPROGRAMS="a;b" -P check_stripped.cmake
if(NOT DEFINED PROGRAMS)
    file(GLOB PROGRAMS ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*)
    if(NOT PROGRAMS)
        message(FATAL_ERROR "no program found to pack in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
    endif()
endif()
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND ${CPACK_KT_READELF} --section-headers --wide ${program} RESULT_VARIABLE code
                    OUTPUT_VARIABLE sections ERROR_VARIABLE error)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${program}: its sections cannot be read: ${error}")
    endif()
    if(sections MATCHES " \\.symtab ")
        get_filename_component(name ${program} NAME)
        message(FATAL_ERROR "${name} is not stripped (strip failed or was not run); no package is made")
    endif()
endforeach()
