# Seeds of fuzz_kladr: each demo classifier file behind the mode byte that puts it in its place.
#   cmake -DDEMO=<folder with KLADR.DBF and STREET.DBF> -DOUT=<corpus folder> -P KladrSeeds.cmake
file(WRITE ${OUT}/mode-0 "0")
file(WRITE ${OUT}/mode-1 "1")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${OUT}/mode-0 ${DEMO}/KLADR.DBF
    OUTPUT_FILE ${OUT}/demo-kladr COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${OUT}/mode-1 ${DEMO}/STREET.DBF
    OUTPUT_FILE ${OUT}/demo-street COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUT}/mode-0 ${OUT}/mode-1)
