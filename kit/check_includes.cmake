# Fails when a source of the kit (KIT_DIR/*.cc, *.h) includes a file of the program's
# own rooms, runtime/, generator/ or judge/, by any path: the kit's second opinion
# shares no code with what it checks.
# Run as: cmake -DKIT_DIR=... -P check_includes.cmake
file(GLOB sources "${KIT_DIR}/*.cc" "${KIT_DIR}/*.h")
set(found "")
foreach(source ${sources})
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "[<\"/](runtime|generator|judge)/")
      get_filename_component(name "${source}" NAME)
      string(APPEND found "  ${name}: ${line}\n")
    endif()
  endforeach()
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no kit sources in ${KIT_DIR}")
endif()
if(NOT found STREQUAL "")
  message(FATAL_ERROR "kit sources include the program's own code:\n${found}")
endif()
message(STATUS "${count} kit sources include nothing of runtime/, generator/ or judge/")
