# Included by CTest (qel_discover_suites): lists a test program's tests and adds one CTest test per
# suite. The list is kept until the program is rebuilt or its arguments change.
if(NOT EXISTS "${qel_exe}")
  add_test("${qel_exe}_NOT_BUILT" "${qel_exe}")
  return()
endif()
if(NOT EXISTS "${qel_tests_file}" OR "${qel_exe}" IS_NEWER_THAN "${qel_tests_file}"
   OR "${qel_self}" IS_NEWER_THAN "${qel_tests_file}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${qel_tests_file}")
  set(list_args --gtest_list_tests)
  if(qel_filter)
    list(APPEND list_args "--gtest_filter=${qel_filter}")
  endif()
  execute_process(COMMAND "${qel_cmake}" -E env ${qel_environment} "${qel_exe}" ${list_args}
                  WORKING_DIRECTORY "${qel_workdir}" OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                  RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${qel_exe} could not list its tests (${rc}):\n${listing}\n${errors}")
  endif()
  # "Suite." (parameterised: "Prefix/Suite.", typed: "Suite.  # TypeParam = ...") then "  Test"
  # lines ("  Name/0  # GetParam() = ...").
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      list(LENGTH suites count)
      set(members_${count} "")
    elseif(line MATCHES "^  ([^ ]+)" AND count GREATER 0)
      list(APPEND members_${count} "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  # A suite of many tests is run in parts, so that the parts can run side by side: 16 tests a part,
  # 4 of a parameterised suite (its rows are often whole files checked against an outside program).
  set(script "")
  set(index 0)
  foreach(suite IN LISTS suites)
    math(EXPR index "${index} + 1")
    set(members ${members_${index}})
    list(LENGTH members total)
    set(size 16)
    if(members MATCHES "/")
      set(size 4)
    endif()
    math(EXPR parts "(${total} + ${size} - 1) / ${size}")
    if(parts EQUAL 0)
      continue()
    endif()
    foreach(part RANGE 1 ${parts})
      if(parts EQUAL 1 AND NOT qel_filter)
        set(selected "${suite}.*")
        set(name "${suite}${qel_suffix}")
      else()
        math(EXPR first "(${part} - 1) * ${size}")
        list(SUBLIST members ${first} ${size} chosen)
        list(JOIN chosen ":" selected)
        set(name "${suite}${qel_suffix}")
        if(parts GREATER 1)
          set(name "${suite}-${part}of${parts}${qel_suffix}")
        endif()
      endif()
      # With QEL_TEST_XML_DIR set when CTest runs, each part writes its results there, one file
      # a part (CI reads them for skips, which CTest counts as passes).
      get_filename_component(program "${qel_exe}" NAME)
      string(MAKE_C_IDENTIFIER "${program}-${name}" xml)
      string(APPEND script
        "add_test([==[${name}]==] [==[${qel_exe}]==] [==[--gtest_filter=${selected}]==])\n"
        "set(qel_env [==[${qel_environment}]==])\n"
        "if(DEFINED ENV{QEL_TEST_XML_DIR})\n"
        "  list(APPEND qel_env \"GTEST_OUTPUT=xml:\$ENV{QEL_TEST_XML_DIR}/${xml}.xml\")\n"
        "endif()\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${qel_workdir}]==]"
        " ENVIRONMENT \"\${qel_env}\" TIMEOUT 1800)\n")
    endforeach()
  endforeach()
  file(WRITE "${qel_tests_file}" "${script}")
endif()
include("${qel_tests_file}")
