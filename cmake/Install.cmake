# What `cmake --install` and the package put in place beyond the programs:
# the CMake package and pkg-config file of libvelt, the manual pages, the
# sample proceedings' textbase and the system settings that name it.
include(CMakePackageConfigHelpers)

# libvelt for other programs: find_package(velt) gives velt::velt.
set(velt_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/velt)
install(EXPORT veltTargets NAMESPACE velt:: DESTINATION ${velt_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/veltConfig.cmake.in
  ${CMAKE_BINARY_DIR}/veltConfig.cmake INSTALL_DESTINATION ${velt_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/veltConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/veltConfig.cmake ${CMAKE_BINARY_DIR}/veltConfigVersion.cmake
  DESTINATION ${velt_cmake_dir})
configure_file(${CMAKE_CURRENT_LIST_DIR}/velt.pc.in ${CMAKE_BINARY_DIR}/velt.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/velt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Manual pages, compressed as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(man_pages velt.1 koru98.1)
foreach(page ${man_pages})
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page})
  set(packed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/man/${page}
    COMMAND ${GZIP_PROGRAM} -9 -n -f ${CMAKE_BINARY_DIR}/man/${page}
    DEPENDS ${source} VERBATIM)
  list(APPEND packed_pages ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${packed_pages})

# The sample proceedings: the papers lie beside the reader (it links them
# from its table of contents); their textbase is built here with the paths
# the installed copies will have, and installed read-only with them.
set(KORU_SAMPLE_HOME ${CMAKE_INSTALL_LIBDIR}/koru98)
set(KORU_SAMPLE_TEXTBASE ${CMAKE_INSTALL_DATADIR}/koru98/KORU98)
set(KORU_SAMPLE_TEXTBASE_FULL ${CMAKE_INSTALL_PREFIX}/${KORU_SAMPLE_TEXTBASE})
set(sample_papers ${CMAKE_SOURCE_DIR}/samples/proceedings/papers)
set(sample_index ${CMAKE_SOURCE_DIR}/samples/index)
set(sample_out ${CMAKE_BINARY_DIR}/install-sample/KORU98)
file(GLOB sample_inputs CONFIGURE_DEPENDS ${sample_papers}/*.html ${sample_index}/*)
# Sanitizer builds index with leak reports off: a report would fail the
# build step, while the tests are where leaks are looked for.
add_custom_command(OUTPUT ${sample_out}/PRELOAD
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:velt_cli> index --quiet --force --jobs 2
          --definition-file ${sample_index}/koru98.index --documents ${sample_papers}
          --output ${sample_out}
          --textbase-at ${KORU_SAMPLE_TEXTBASE_FULL}
          --documents-at ${CMAKE_INSTALL_PREFIX}/${KORU_SAMPLE_HOME}/papers
  DEPENDS velt_cli ${sample_inputs}
  COMMENT "Indexing the sample proceedings for installation" VERBATIM)
add_custom_target(install_sample ALL DEPENDS ${sample_out}/PRELOAD)
install(DIRECTORY ${sample_out}/ DESTINATION ${KORU_SAMPLE_TEXTBASE})
if(NOT TARGET koru98)
  # Without the reader nothing else installs the papers the textbase names.
  install(DIRECTORY ${sample_papers} DESTINATION ${KORU_SAMPLE_HOME})
endif()

# System settings: the installed sample and the hit markup, so that the
# reader works for a user who has set nothing up.
configure_file(${CMAKE_CURRENT_LIST_DIR}/settings.ini.in ${CMAKE_BINARY_DIR}/settings.ini @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/settings.ini DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/koru98)
