# Fails when a source of the kit (KIT_DIR and its rooms, *.cc, *.h), or a header of the
# test support its tests include (SUPPORT, a list of files), includes a file of the
# program's own rooms, runtime/, generator/ or judge/, by any path: the kit's second
# opinion shares no code with what it checks. Fails too when a source of one of the
# kit's rooms includes a file of a room the table below does not let it stand on, so
# that the arrows between the rooms keep running one way.
# Run as: cmake -DKIT_DIR=... [-DSUPPORT=a.h;b.h] -P check_includes.cmake
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST), for the script run alone

# The rooms each room may include besides itself. root is the kit's own folder
# (main.cc, subcommand.h, exit_status, version.h); "*" is every room.
set(rooms base set trial package report commands root)
set(may_include_base "")
set(may_include_set base root)
set(may_include_trial base set root)
set(may_include_package base set trial root)
set(may_include_report base set trial root)
set(may_include_commands "*")
set(may_include_root "*")

file(GLOB_RECURSE sources "${KIT_DIR}/*.cc" "${KIT_DIR}/*.h")
# The catalogue's solutions are programs the kit runs, not its sources.
list(FILTER sources EXCLUDE REGEX "/trial/solutions/")
if(sources STREQUAL "")
  message(FATAL_ERROR "no kit sources in ${KIT_DIR}")
endif()

# The room of a file of the kit, by its path: the folder under KIT_DIR, or root.
function(room_of file out)
  file(RELATIVE_PATH relative "${KIT_DIR}" "${file}")
  if(relative MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} root PARENT_SCOPE)
  endif()
endfunction()

set(found "")
set(crossed "")
foreach(source ${sources} ${SUPPORT})
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${source}: no such file")
  endif()
  list(FIND sources "${source}" of_kit)
  if(NOT of_kit EQUAL -1)
    room_of("${source}" room)
    if(NOT room IN_LIST rooms)
      string(APPEND crossed "  ${source}: room ${room} is not in the table of check_includes.cmake\n")
    endif()
  endif()
  get_filename_component(folder "${source}" DIRECTORY)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "[<\"/](runtime|generator|judge)/")
      string(APPEND found "  ${source}: ${line}\n")
    endif()
    if(of_kit EQUAL -1 OR NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    # Found as the compiler finds it: beside the source, then from the kit's folder.
    # A name found in neither is the test support's or a library's.
    set(name "${CMAKE_MATCH_1}")
    if(EXISTS "${folder}/${name}")
      get_filename_component(target "${folder}/${name}" ABSOLUTE)
    elseif(EXISTS "${KIT_DIR}/${name}")
      get_filename_component(target "${KIT_DIR}/${name}" ABSOLUTE)
    else()
      continue()
    endif()
    file(RELATIVE_PATH relative "${KIT_DIR}" "${target}")
    if(relative MATCHES "^\\.\\./")
      continue()  # outside the kit: the check above has its say
    endif()
    room_of("${target}" target_room)
    if(target_room STREQUAL room OR "*" IN_LIST may_include_${room}
       OR target_room IN_LIST may_include_${room})
      continue()
    endif()
    string(REPLACE ";" ", " allowed "${may_include_${room}}")
    if(allowed STREQUAL "")
      set(allowed "no other room")
    endif()
    string(APPEND crossed "  ${source}: ${line} (${room} may include ${allowed})\n")
  endforeach()
endforeach()
set(faults "")
if(NOT found STREQUAL "")
  string(APPEND faults "the kit includes the program's own code:\n${found}")
endif()
if(NOT crossed STREQUAL "")
  string(APPEND faults "a room of the kit includes a room it may not stand on:\n${crossed}")
endif()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "${faults}")
endif()
list(LENGTH sources kit_count)
list(LENGTH SUPPORT support_count)
math(EXPR count "${kit_count} + ${support_count}")
message(STATUS "${count} sources of the kit and its test support include nothing of "
               "runtime/, generator/ or judge/, and each room of the kit only the rooms "
               "it may stand on")
