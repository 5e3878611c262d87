# Shared settings for the project's own targets.

# Warnings on and fatal in our own code (third-party headers come in as SYSTEM).
function(koru_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>)
endfunction()

# One GoogleTest executable per *_test.cpp file in DIR, linked with LIBS.
# Tests carry the label LABEL so that the sanitizer run can select them.
function(koru_add_gtests dir label)
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    set(exe ${label}_${name})
    add_executable(${exe} ${src})
    koru_warnings(${exe})
    target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_compile_definitions(${exe} PRIVATE
      KORU_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORU_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${exe} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
