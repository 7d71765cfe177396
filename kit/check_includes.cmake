# Fails when a source of the kit (KIT_DIR/*.cc, *.h), or a header of the test support
# its tests include (SUPPORT, a list of files), includes a file of the program's own
# rooms, runtime/, generator/ or judge/, by any path: the kit's second opinion shares
# no code with what it checks.
# Run as: cmake -DKIT_DIR=... [-DSUPPORT=a.h;b.h] -P check_includes.cmake
file(GLOB sources "${KIT_DIR}/*.cc" "${KIT_DIR}/*.h")
if(sources STREQUAL "")
  message(FATAL_ERROR "no kit sources in ${KIT_DIR}")
endif()
list(APPEND sources ${SUPPORT})
set(found "")
foreach(source ${sources})
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${source}: no such file")
  endif()
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "[<\"/](runtime|generator|judge)/")
      string(APPEND found "  ${source}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(NOT found STREQUAL "")
  message(FATAL_ERROR "the kit includes the program's own code:\n${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources of the kit and its test support include nothing of "
               "runtime/, generator/ or judge/")
