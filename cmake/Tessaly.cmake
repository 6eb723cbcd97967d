# Shared helpers: one static library per folder, picked up by glob so that a
# new unit needs no edit here.

set(TESSALY_CORE_QT Qt6::Core Qt6::Gui)
set(TESSALY_WIDGETS_QT Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Svg)

# Two precompiled headers, reused by every target of the same kind. A target
# that links a different set of Qt modules than its PCH would silently not
# use it, so every library links exactly one of the two sets above.
function(tessaly_pch_targets)
  file(WRITE ${CMAKE_BINARY_DIR}/pch/pch_core.cpp "")
  add_library(tessaly_pch_core STATIC ${CMAKE_BINARY_DIR}/pch/pch_core.cpp)
  target_link_libraries(tessaly_pch_core PUBLIC ${TESSALY_CORE_QT})
  target_precompile_headers(tessaly_pch_core PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_core.h)
  set_target_properties(tessaly_pch_core PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)

  file(WRITE ${CMAKE_BINARY_DIR}/pch/pch_widgets.cpp "")
  add_library(tessaly_pch_widgets STATIC ${CMAKE_BINARY_DIR}/pch/pch_widgets.cpp)
  target_link_libraries(tessaly_pch_widgets PUBLIC ${TESSALY_WIDGETS_QT})
  target_precompile_headers(tessaly_pch_widgets PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_widgets.h)
  set_target_properties(tessaly_pch_widgets PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
endfunction()

function(tessaly_use_pch target kind)
  target_precompile_headers(${target} REUSE_FROM tessaly_pch_${kind})
endfunction()

# tessaly_library(<name> KIND core|widgets [DEPS ...] [EXTRA_LIBS ...])
# Sources: every .cpp/.h under the calling folder (recursively).
function(tessaly_library name)
  cmake_parse_arguments(ARG "" "KIND" "DEPS;EXTRA_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Includes name their folder from the top ("core/batch/UnitBatchItem.h"); the
  # layering test checks that no include points upward.
  set(dirs ${PROJECT_SOURCE_DIR})
  if(ARG_KIND STREQUAL "widgets")
    set(qt ${TESSALY_WIDGETS_QT})
  else()
    set(qt ${TESSALY_CORE_QT})
  endif()
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${dirs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${qt} ${ARG_EXTRA_LIBS} Threads::Threads)
    tessaly_use_pch(${name} ${ARG_KIND})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dirs})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${qt} ${ARG_EXTRA_LIBS} Threads::Threads)
  endif()
endfunction()

# tessaly_test(<name> KIND core|widgets DEPS ...): one gtest executable from
# every .cpp in the calling folder, plus the shared test main.
# gtest_discover_tests flattens list values, so the sanitizer settings travel
# as a single ENVIRONMENT_MODIFICATION entry.
if(TESSALY_SANITIZER_ENV)
  set(TESSALY_SANITIZER_ENV_PROPERTY ENVIRONMENT_MODIFICATION "${TESSALY_SANITIZER_ENV}")
endif()

# Linked into every test program (only does something under ThreadSanitizer).
set(TESSALY_TEST_SUPPORT_SOURCES ${PROJECT_SOURCE_DIR}/tests/common/TsanTestSupport.cpp)

function(tessaly_test name)
  cmake_parse_arguments(ARG "" "KIND" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(ARG_KIND STREQUAL "widgets")
    set(main ${PROJECT_SOURCE_DIR}/tests/common/TestMainWidgets.cpp)
    set(qt ${TESSALY_WIDGETS_QT})
  else()
    set(main ${PROJECT_SOURCE_DIR}/tests/common/TestMainCore.cpp)
    set(qt ${TESSALY_CORE_QT})
  endif()
  add_executable(${name} ${srcs} ${main} ${TESSALY_TEST_SUPPORT_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${qt} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    TESSALY_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  tessaly_use_pch(${name} ${ARG_KIND})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${TESSALY_SANITIZER_ENV_PROPERTY})
endfunction()
