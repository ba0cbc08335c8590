# Shared helpers for the project's targets: warnings, sanitizers, and the
# one-library-per-folder rule.

function(quilt_options target)
  if(MSVC)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Texts are cut to their buffers on purpose (snprintf), as the door's
    # fixed-size texts require.
    target_compile_options(${target} PRIVATE -Wno-format-truncation)
  endif()
  if(QUILT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(QUILT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # One self-contained 32-bit program: no DLL beyond the system's.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# quilt_library(name SOURCES... [LINKS deps...]): the folder's static library.
# Headers are included by folder name from the project root ("ftp/control.h").
function(quilt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  quilt_options(${name})
endfunction()

# quilt_test(name SOURCES... LINKS deps...): a GoogleTest executable
# registered with CTest.
function(quilt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main)
  quilt_options(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120)
endfunction()
