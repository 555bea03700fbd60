# GoogleTest from Debian's sources, built by the MinGW toolchain.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# scripts/wine-run exits with 77 when this machine cannot run the program's
# word size under Wine (a kernel without 32-bit support), and so does a test
# program whose tests were all skipped (common/testing/program): CTest reports
# the test as skipped instead of failed or passed.
set(WINE_SKIP_CODE 77)

# add_wine_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                [LOCK_WINDOWS] [TIMEOUT <seconds>] [NOT_IN_KIT])
# A GoogleTest program run under Wine. LOCK_WINDOWS serialises the tests that
# show real windows, so that one test never presses another test's box.
# The program links the project's own main (common/testing/program) and, unless
# it is a benchmark or a soak (labels bench, long) or NOT_IN_KIT, goes into
# the test kit with its time limit (kit/).
function(add_wine_gtest name)
  cmake_parse_arguments(T "LOCK_WINDOWS;NOT_IN_KIT" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE testing_gtest_main GTest::gmock ${T_LIBS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(lock)
  if(T_LOCK_WINDOWS)
    set(lock LOCK_WINDOWS)
  endif()
  add_wine_gtest_run(${name} ${name} TIMEOUT ${T_TIMEOUT} LABELS ${T_LABELS} ${lock})
  if(NOT T_NOT_IN_KIT AND NOT "bench" IN_LIST T_LABELS AND NOT "long" IN_LIST T_LABELS)
    add_kit_test(${name} ${T_TIMEOUT})
  endif()
endfunction()

# add_kit_test(<target> <seconds>): the test kit runs this program, with that
# time limit. add_kit_files(<targets...>): files that the kit's test programs
# need beside them (the deliverables, stand-ins, fixtures). Both go, under
# their built names, into the kit's folder of this word size.
function(add_kit_test target seconds)
  set_property(GLOBAL APPEND PROPERTY ZANTIQ_KIT_TESTS "$<TARGET_FILE_NAME:${target}> ${seconds}")
  add_kit_files(${target})
endfunction()
function(add_kit_files)
  foreach(target ${ARGN})
    install(FILES $<TARGET_FILE:${target}> DESTINATION ${ZANTIQ_KIT_BIN} COMPONENT kit)
  endforeach()
endfunction()

# add_pe_check(<name> <target> [EXPORTS <exact names...>])
# A native test (no Wine) that reads the built file with objdump: it imports only
# DLLs that ship with Windows and, with EXPORTS, exports exactly those names
# under its own file name. It also proves the 32-bit files on machines whose
# Wine cannot run them.
find_program(PE_OBJDUMP ${MINGW_PREFIX}-objdump REQUIRED)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
function(add_pe_check name target)
  cmake_parse_arguments(C "" "" "EXPORTS" ${ARGN})
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-pe
            ${PE_OBJDUMP} $<TARGET_FILE:${target}> ${C_EXPORTS})
  set_tests_properties(${name} PROPERTIES LABELS "pe")
endfunction()

# add_wine_gtest_run(<name> <program> [ARGS <arguments...>] [ENVIRONMENT <VAR=value...>]
#                    [LABELS <labels...>] [LOCK_WINDOWS] [TIMEOUT <seconds>])
# A run of a program made by add_wine_gtest (which registers its plain run
# with it), or one more run of it with arguments of its own (a
# --gtest_filter) and variables added to its Linux environment, which Wine
# reads (LC_ALL, WINEDLLOVERRIDES) and the programs it starts inherit.
function(add_wine_gtest_run name program)
  cmake_parse_arguments(T "LOCK_WINDOWS" "TIMEOUT" "ARGS;ENVIRONMENT;LABELS" ${ARGN})
  add_test(NAME ${name} COMMAND ${program} ${T_ARGS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    SKIP_RETURN_CODE ${WINE_SKIP_CODE}
    TIMEOUT ${T_TIMEOUT}
    LABELS "wine;${T_LABELS}")
  if(T_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(T_LOCK_WINDOWS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK windows)
  endif()
endfunction()

# add_test_locale(<locale> <variable>)
# The Linux locale <locale>.UTF-8 (ru_RU, ja_JP, ...), made into the build
# tree with localedef when the tree is built, for a test run under Wine with
# that locale's ANSI code page; sets <variable> to the folder that LOCPATH
# names. Wine takes a process's code page from its Linux locale (LC_ALL);
# without a locale that exists it still takes the code page, but can't make
# a file name outside ASCII.
find_program(LOCALEDEF localedef REQUIRED)
function(add_test_locale locale variable)
  set(locale_dir ${CMAKE_BINARY_DIR}/locale/${locale}.UTF-8)
  if(NOT TARGET test_locale_${locale})
    add_custom_command(OUTPUT ${locale_dir}/LC_CTYPE
      COMMAND ${LOCALEDEF} -i ${locale} -f UTF-8 ${locale_dir}
      COMMENT "Making the locale ${locale}.UTF-8 for the code-page tests"
      VERBATIM)
    add_custom_target(test_locale_${locale} ALL DEPENDS ${locale_dir}/LC_CTYPE)
  endif()
  set(${variable} ${CMAKE_BINARY_DIR}/locale PARENT_SCOPE)
endfunction()

# add_code_page_runs(<prefix> <program> FILTER <gtest filter>
#                    PAGES <code page:locale>... [LOCK_WINDOWS])
# One more run of a program made by add_wine_gtest per ANSI code page, named
# <prefix><code page>, with the tests of the filter only and the locale that
# gives Wine that code page (add_test_locale): 1251:ru_RU runs it under
# Windows-1251.
function(add_code_page_runs prefix program)
  cmake_parse_arguments(C "LOCK_WINDOWS" "FILTER" "PAGES" ${ARGN})
  set(lock)
  if(C_LOCK_WINDOWS)
    set(lock LOCK_WINDOWS)
  endif()
  foreach(page ${C_PAGES})
    string(REPLACE ":" ";" page ${page})
    list(GET page 0 number)
    list(GET page 1 locale)
    add_test_locale(${locale} locale_path)
    add_wine_gtest_run(${prefix}${number} ${program}
      ARGS --gtest_filter=${C_FILTER}
      ENVIRONMENT LOCPATH=${locale_path} LC_ALL=${locale}.UTF-8 LANG=${locale}.UTF-8
      ${lock})
  endforeach()
endfunction()

# add_size_check(<name> <target> <most bytes>)
# A native test: the built file stays lean. The C++ library's unwinder or a
# thread runtime linked in by mistake (a destructor in code built with
# exceptions is enough) takes a deliverable far past its bound.
function(add_size_check name target most)
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} -c
      "import os, sys; size = os.path.getsize(sys.argv[1]); print(size, 'bytes, at most', sys.argv[2]); sys.exit(size > int(sys.argv[2]))"
      $<TARGET_FILE:${target}> ${most})
  set_tests_properties(${name} PROPERTIES LABELS "native")
endfunction()
