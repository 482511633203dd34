# Helpers shared by every folder's CMakeLists.txt.

set(PLIMOR_SRC_DIR ${PROJECT_SOURCE_DIR}/src)

function(plimor_add_folders root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(dir ${l} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# plimor_library(<target> [DEPS <targets...>])
# One static library from the .cpp/.h files of the calling folder.
function(plimor_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PLIMOR_SRC_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    # A folder not built yet: its name already links, so dependents need no change later.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PLIMOR_SRC_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# plimor_test(<target> [DEPS <targets...>])
# One GoogleTest executable from the .cpp files of the calling folder, run by CTest offscreen.
function(plimor_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE plimor_testkit ${ARG_DEPS})
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PLIMOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()

# plimor_test_pg(<target>)
# Runs the tests of <target> a second time with their databases on a throw-away PostgreSQL
# server (PLIMOR_TEST_MOTORE=pg): one suite for both engines. Registered when the server's
# programs are installed, and always under CI=true, where a server that cannot start fails
# the run with the reason.
file(GLOB PLIMOR_PG_BIN LIST_DIRECTORIES true /usr/lib/postgresql/*/bin)
find_program(PLIMOR_INITDB initdb PATHS ${PLIMOR_PG_BIN})
function(plimor_test_pg target)
  if(NOT PLIMOR_INITDB AND NOT "$ENV{CI}" STREQUAL "true")
    return()
  endif()
  add_test(NAME ${target}_pg COMMAND ${target})
  set_tests_properties(${target}_pg PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PLIMOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};PLIMOR_TEST_MOTORE=pg"
    TIMEOUT 900)
endfunction()
