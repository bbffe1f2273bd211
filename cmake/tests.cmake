# How the tests are declared. Every test has a timeout and at least one
# label (unit, window, e2e, windows, ...: `ctest -L window` runs one kind).
# The long end-to-end tests (key order, Orca, memcheck) also have the label
# long: `ctest -LE long` is the quick lane (scripts/test quick).
# A test that needs X gets an X server of its own (scripts/with-x), so X
# tests run side by side and `ctest` needs no server started by hand. Under
# Wine they share the prefix's desktop instead, and take turns at it
# (RESOURCE_LOCK wine_desktop); scripts/windows-test starts its X server.

# scripts/with-mutter instead runs each under a compositor of its own
# (the wayland preset).
set(MILMM_WITH_X ${PROJECT_SOURCE_DIR}/scripts/with-x CACHE FILEPATH
    "The command that runs a test on a display of its own: scripts/with-x or scripts/with-mutter")

# milmm_add_test(NAME name TIMEOUT seconds LABELS label...
#                [X] [ENVIRONMENT VAR=value...]
#                [PROPERTIES property value...] COMMAND command args...)
# X runs the command under an Xvfb of its own.
function(milmm_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "X" "NAME;TIMEOUT" "LABELS;ENVIRONMENT;PROPERTIES;COMMAND")
  if(NOT arg_NAME OR NOT arg_TIMEOUT OR NOT arg_LABELS OR NOT arg_COMMAND)
    message(FATAL_ERROR "milmm_add_test: NAME, TIMEOUT, LABELS and COMMAND are required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "milmm_add_test(${arg_NAME}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(command ${arg_COMMAND})
  set(properties ${arg_PROPERTIES})
  if(arg_X AND WIN32)
    list(APPEND properties RESOURCE_LOCK wine_desktop)
  elseif(arg_X)
    set(command ${MILMM_WITH_X} ${command})
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${command})
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS "${arg_LABELS}" ${properties})
  if(arg_ENVIRONMENT)
    set_property(TEST ${arg_NAME} PROPERTY ENVIRONMENT ${arg_ENVIRONMENT})
  endif()
endfunction()

# milmm_add_gtest(target [X] TIMEOUT seconds LABELS label...
#                 [ENVIRONMENT VAR=value...])
# Each of the target's GoogleTest cases becomes a test of its own; with X,
# each runs under an Xvfb of its own.
function(milmm_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "X" "TIMEOUT" "LABELS;ENVIRONMENT")
  if(NOT arg_TIMEOUT OR NOT arg_LABELS)
    message(FATAL_ERROR "milmm_add_gtest(${target}): TIMEOUT and LABELS are required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "milmm_add_gtest(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(properties TIMEOUT ${arg_TIMEOUT})
  if(arg_X AND WIN32)
    list(APPEND properties RESOURCE_LOCK wine_desktop)
  elseif(arg_X)
    # GoogleTest's module runs the listing and every case through the
    # target's emulator; listing needs no X, but a server costs little.
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${MILMM_WITH_X})
    # Listed when the tests run, not after each build: building milmm
    # (scripts/run, the package) needs no Xvfb.
    set(discovery DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${target} ${discovery} PROPERTIES ${properties})
  # gtest_discover_tests splits lists given as PROPERTIES (two labels become
  # a label and a property name), so labels and environment are set by a
  # file of our own, which CTest reads after the target's list of tests.
  set(lists "LABELS [==[${arg_LABELS}]==]")
  if(arg_ENVIRONMENT)
    # One ;-separated list of VAR=value, unescaped item by item.
    set(environment "")
    foreach(item IN LISTS arg_ENVIRONMENT)
      if(environment)
        string(APPEND environment ";")
      endif()
      string(APPEND environment "${item}")
    endforeach()
    string(APPEND lists " ENVIRONMENT [==[${environment}]==]")
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${file} "foreach(test IN LISTS ${target}_TESTS)\n"
                     "  set_tests_properties(\"\${test}\" PROPERTIES ${lists})\n"
                     "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
