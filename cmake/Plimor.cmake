# Helpers shared by every folder's CMakeLists.txt.

set(PLIMOR_SRC_DIR ${PROJECT_SOURCE_DIR}/src)

# ccache caches files built with a precompiled header only when told to.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "SLOPPINESS")
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# One precompiled header for every library (a copy each would cost 160 MB a library): the Qt
# Core and standard headers nearly every file includes. It stays valid in a library only with
# the same definitions, so the Qt modules' ones are given to every library alike.
set(PLIMOR_PCH
  <QByteArray> <QDate> <QDateTime> <QDir> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer>
  <QRegularExpression> <QString> <QStringList> <QVariant> <QVector>
  <algorithm> <cstdint> <functional> <memory> <optional> <stdexcept> <vector>)
set(PLIMOR_PCH_DEFINIZIONI QT_CORE_LIB QT_GUI_LIB QT_WIDGETS_LIB QT_SQL_LIB QT_NETWORK_LIB QT_PRINTSUPPORT_LIB)
add_library(plimor_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(plimor_pch PRIVATE Qt6::Core)
target_compile_definitions(plimor_pch PRIVATE ${PLIMOR_PCH_DEFINIZIONI})
target_precompile_headers(plimor_pch PRIVATE ${PLIMOR_PCH})

function(plimor_add_folders root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(dir ${l} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# plimor_library(<target> [RECURSE] [DEPS <targets...>])
# One static library from the .cpp/.h files of the calling folder; RECURSE takes those of its
# subfolders too (one library laid out in folders).
function(plimor_library target)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  set(modo GLOB)
  if(ARG_RECURSE)
    set(modo GLOB_RECURSE)
  endif()
  file(${modo} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(${modo} cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(cpp)
    add_library(${target} STATIC ${sources})
    target_precompile_headers(${target} REUSE_FROM plimor_pch)
    target_compile_definitions(${target} PRIVATE ${PLIMOR_PCH_DEFINIZIONI})
    target_include_directories(${target} PUBLIC ${PLIMOR_SRC_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    # A folder not built yet: its name already links, so dependents need no change later.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PLIMOR_SRC_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# plimor_registra(<target> <suffix> <parts> <timeout> <environment> [ETICHETTE <labels...>]
#                 [PROPRIETA <name value>...])
# Registers <target><suffix>, which runs the executable <target>; with more than one part,
# <target>_parte<i><suffix> for each part i instead, each running every n-th test of the
# executable (PLIMOR_TEST_PARTE, tests/support/main.cpp): a suite too long to keep a third of
# its limit on a loaded machine runs in parts side by side. PROPRIETA: further test properties
# of each. tests/suite checks that the parts registered run every test of the executable once.
function(plimor_registra target suffisso parti limite ambiente)
  cmake_parse_arguments(ARG "" "" "ETICHETTE;PROPRIETA" ${ARGN})
  foreach(i RANGE 1 ${parti})
    if(parti GREATER 1)
      set(nome ${target}_parte${i}${suffisso})
      set(ambiente_parte "${ambiente};PLIMOR_TEST_PARTE=${i}/${parti}")
    else()
      set(nome ${target}${suffisso})
      set(ambiente_parte "${ambiente}")
    endif()
    add_test(NAME ${nome} COMMAND ${target})
    set_tests_properties(${nome} PROPERTIES ENVIRONMENT "${ambiente_parte}" TIMEOUT ${limite} ${ARG_PROPRIETA})
    if(ARG_ETICHETTE)
      set_tests_properties(${nome} PROPERTIES LABELS "${ARG_ETICHETTE}")
    endif()
  endforeach()
endfunction()

# plimor_test(<target> [SCHERMO] [SENZA_DB] [PARTI <n>] [PARTI_SCHERMO <n>] [DEPS <targets...>])
# One GoogleTest executable from the .cpp files of the calling folder, run by CTest offscreen.
# SCHERMO: a forms test that also runs on a real X display, as <target>_xcb (label "xcb"; it
# takes DISPLAY from the environment, see scripts/test-xcb).
# SENZA_DB: its tests never ask for the tests' database engine (label "senza_db"), so
# `make test-pg` leaves them out; the kit fails such a test if it asks all the same.
# PARTI: the offscreen run in that many parts (plimor_registra); PARTI_SCHERMO: the real-display
# run (one part at a time there: they share the display).
function(plimor_test target)
  cmake_parse_arguments(ARG "SCHERMO;SENZA_DB" "PARTI;PARTI_SCHERMO" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE plimor_testkit ${ARG_DEPS})
  set(ambiente "PLIMOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set(etichette "")
  if(ARG_SENZA_DB)
    string(APPEND ambiente ";PLIMOR_TEST_SENZA_DB=1")
    set(etichette senza_db)
  endif()
  if(NOT ARG_PARTI)
    set(ARG_PARTI 1)
  endif()
  plimor_registra(${target} "" ${ARG_PARTI} 600 "QT_QPA_PLATFORM=offscreen;${ambiente}" ETICHETTE ${etichette})
  if(ARG_SCHERMO)
    if(NOT ARG_PARTI_SCHERMO)
      set(ARG_PARTI_SCHERMO 1)
    endif()
    plimor_registra(${target} _xcb ${ARG_PARTI_SCHERMO} 600 "QT_QPA_PLATFORM=xcb;${ambiente}"
      ETICHETTE xcb ${etichette}
      # One display for all: two tests at once would take the focus from each other's windows.
      PROPRIETA SKIP_RETURN_CODE 77 RESOURCE_LOCK display)
  endif()
endfunction()

# plimor_test_pg(<target> [PARTI <n>])
# Runs the tests of <target> a second time with their databases on a throw-away PostgreSQL
# server (PLIMOR_TEST_MOTORE=pg): one suite for both engines, in parts as plimor_registra
# says. Registered when the server's programs are installed, and always under CI=true, where a
# server that cannot start fails the run with the reason.
file(GLOB PLIMOR_PG_BIN LIST_DIRECTORIES true /usr/lib/postgresql/*/bin)
find_program(PLIMOR_INITDB initdb PATHS ${PLIMOR_PG_BIN})
function(plimor_test_pg target)
  cmake_parse_arguments(ARG "" "PARTI" "" ${ARGN})
  if(NOT PLIMOR_INITDB AND NOT "$ENV{CI}" STREQUAL "true")
    return()
  endif()
  if(NOT ARG_PARTI)
    set(ARG_PARTI 1)
  endif()
  plimor_registra(${target} _pg ${ARG_PARTI} 900
    "QT_QPA_PLATFORM=offscreen;PLIMOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};PLIMOR_TEST_MOTORE=pg")
endfunction()
