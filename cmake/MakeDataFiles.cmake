# The build step that makes the data files beside the program with corvane-dbtool.
#   cmake -DTOOL=<corvane-dbtool> -DPROGRAM_DIR=<folder> [-DTT=<tt.txt> -DTEMPLATES=ON] -P MakeDataFiles.cmake
# With TEMPLATES, the back-end templates newdb2000 (empty) and samdb2000 (sample data)
# are made afresh from TT and the stock definitions of the reports folder beside it.
# The workstation's local settings file cv_ini.mdb is made only where there is none:
# one already there holds the workstation's connection and its users' window layouts,
# and is left exactly as it is.
foreach(required TOOL PROGRAM_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "MakeDataFiles.cmake needs -D${required}=…")
  endif()
endforeach()

function(run_tool)
  execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "corvane-dbtool ${ARGN} failed (${result})")
  endif()
endfunction()

if(TEMPLATES)
  file(REMOVE "${PROGRAM_DIR}/newdb2000" "${PROGRAM_DIR}/samdb2000")
  run_tool(create-file "${PROGRAM_DIR}/newdb2000" --tt "${TT}")
  run_tool(create-file "${PROGRAM_DIR}/samdb2000" --sample --tt "${TT}")
endif()

if(NOT EXISTS "${PROGRAM_DIR}/cv_ini.mdb")
  run_tool(create-local "${PROGRAM_DIR}/cv_ini.mdb")
endif()
