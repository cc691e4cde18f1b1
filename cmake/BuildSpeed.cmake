# What keeps a cold build short: sources compiled in batches (unity builds), the mold linker, and
# line tables for debug information (enough for backtraces, valgrind and perf; -DQEL_DEBUG_INFO=-g
# gives a debugger everything).
#
# Included twice from the top-level list: qel_build_speed_options before any target exists,
# qel_build_speed_targets after every target is defined.

option(QEL_UNITY "Compile each target's sources in batches (unity builds)" ON)
set(QEL_DEBUG_INFO "-g1" CACHE STRING "Debug information of our targets (-g for full information)")

macro(qel_build_speed_options)
  if(QEL_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
    # A batch includes its sources like headers, where GCC warns of every test fixture kept in an
    # anonymous namespace.
    add_compile_options(-Wno-subobject-linkage)
  endif()
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=mold" QEL_LINKER_MOLD)
  if(QEL_LINKER_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endmacro()

function(qel_all_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qel_all_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sources that cannot share a batch with their neighbours (cmake/unity-exclude.txt, one path from
# the tree's root a line) are compiled on their own. (Split DWARF would keep debug information out
# of the links too, but the valgrind of Debian 12 cannot read such programs.)
function(qel_build_speed_targets)
  set(excluded "")
  if(QEL_UNITY AND EXISTS ${PROJECT_SOURCE_DIR}/cmake/unity-exclude.txt)
    file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/unity-exclude.txt lines)
    foreach(line IN LISTS lines)
      if(line AND NOT line MATCHES "^#")
        list(APPEND excluded ${PROJECT_SOURCE_DIR}/${line})
      endif()
    endforeach()
  endif()
  qel_all_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "EXECUTABLE|LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    if(excluded)
      get_target_property(sources ${t} SOURCES)
      foreach(s IN LISTS sources)
        if(NOT IS_ABSOLUTE ${s})
          set(s ${dir}/${s})
        endif()
        if(s IN_LIST excluded)
          set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endif()
    target_compile_options(${t} PRIVATE ${QEL_DEBUG_INFO})
  endforeach()
endfunction()
