# Runs the build's data-file step (cmake/MakeDataFiles.cmake) twice on a program folder
# of its own, with a changed tt.txt the second time, as a rebuild after such a change
# runs it. The first run makes the templates and an empty local settings file; the
# workstation then keeps its settings in that file; the second run remakes the
# templates and must leave the local settings file exactly as it was.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/program" "${WORK}/data")
file(COPY "${SOURCE_DIR}/data/tt.txt" "${SOURCE_DIR}/data/reports" DESTINATION "${WORK}/data")
set(local "${WORK}/program/cv_ini.mdb")

function(data_file_step)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -DTEMPLATES=ON "-DTT=${WORK}/data/tt.txt" "-DTOOL=${TOOL}" "-DPROGRAM_DIR=${WORK}/program"
            -P "${SOURCE_DIR}/cmake/MakeDataFiles.cmake"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the data-file step failed (${result})")
  endif()
  foreach(made newdb2000 samdb2000 cv_ini.mdb)
    if(NOT EXISTS "${WORK}/program/${made}")
      message(FATAL_ERROR "the data-file step made no ${made}")
    endif()
  endforeach()
endfunction()

data_file_step()
file(SIZE "${local}" size)
if(size EQUAL 0)
  message(FATAL_ERROR "the local settings file made by the first build is empty")
endif()
file(SHA256 "${WORK}/program/newdb2000" template_before)

# The workstation's own settings: whatever the file holds now is theirs.
file(APPEND "${local}" "settings of this workstation")
file(SHA256 "${local}" before)
# A change of tt.txt: a caption renamed.
file(READ "${WORK}/data/tt.txt" tt)
string(REPLACE "::User Drop-down 2::" "::User Drop-down Two::" changed "${tt}")
if(changed STREQUAL tt)
  message(FATAL_ERROR "tt.txt has no caption \"User Drop-down 2\" to rename")
endif()
file(WRITE "${WORK}/data/tt.txt" "${changed}")

data_file_step()
file(SHA256 "${local}" after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the rebuild changed the workstation's local settings file")
endif()
file(SHA256 "${WORK}/program/newdb2000" template_after)
if(template_before STREQUAL template_after)
  message(FATAL_ERROR "the rebuild did not remake the templates from the changed tt.txt")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "1 passed, 0 failed")
