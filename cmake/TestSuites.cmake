# CTest runs each test suite of a program as one test: the program is started once per suite, not
# once per test. A start costs about what a short test does (loading Qt's libraries, and under the
# sanitizers mapping their shadow memory: 0.1 s, and 0.45 s of CPU), so a suite a process keeps
# the thousands of short tests cheap while a failure still names its suite, and the suite's output
# names the test. Tests of one suite share their fixture's set-up and already run in one process
# when the program runs whole.
#
# qel_discover_suites(target [SUFFIX s] [FILTER gtest-filter] [ENVIRONMENT "A=1;B=2"])
# The program lists its tests when CTest runs (as gtest's discovery does before each run), so a
# rebuilt program adds its new suites without configuring again.
set(QEL_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuitesAddTests.cmake)

# What every test runs with, besides its own environment. The outside programs that tests compare
# with (gerbv, rsvg-convert, ImageMagick) draw pictures of up to 30 megapixels, and CTest runs the
# tests side by side: ImageMagick keeps such pictures in memory rather than in a mapped file in
# /tmp (tests/imagemagick/policy.xml) and works on one thread, and large allocations come in huge
# pages, as page faults took a third to a half of those programs' time. Together they take 40 % off
# the CPU time of the picture comparisons, with the same pictures.
set(QEL_TEST_ENVIRONMENT
    "MAGICK_CONFIGURE_PATH=${PROJECT_SOURCE_DIR}/tests/imagemagick"
    "MAGICK_THREAD_LIMIT=1"
    "GLIBC_TUNABLES=glibc.malloc.hugetlb=1")

function(qel_discover_suites target)
  cmake_parse_arguments(arg "" "SUFFIX;FILTER;ENVIRONMENT" "" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(QEL_SANITIZE AND "${folder}/${target}" IN_LIST QEL_UNSANITIZED_TESTS)
    return()  # tests/CMakeLists.txt says why
  endif()
  set_property(GLOBAL APPEND PROPERTY QEL_TEST_PROGRAMS ${target})  # built by `checked`
  string(MAKE_C_IDENTIFIER "${target}${arg_SUFFIX}" id)
  set(environment ${QEL_TEST_ENVIRONMENT} ${arg_ENVIRONMENT})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${id}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(qel_exe [==[$<TARGET_FILE:${target}>]==])
set(qel_suffix [==[${arg_SUFFIX}]==])
set(qel_filter [==[${arg_FILTER}]==])
set(qel_environment [==[${environment}]==])
set(qel_workdir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(qel_cmake [==[${CMAKE_COMMAND}]==])
set(qel_tests_file [==[${CMAKE_CURRENT_BINARY_DIR}/${id}_suites.cmake]==])
set(qel_self [==[${include_file}]==])
include([==[${QEL_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
