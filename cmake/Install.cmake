# cmake --install: the programs, the library where the programs look for it,
# the science library beside it, the public headers as <xelo/...>, the CMake
# package XELO (XELO::library, XELO::science),
# the pkg-config file xelo.pc, the man page, the Python package and the docs.
include(CMakePackageConfigHelpers)

# The public headers, installed into include/xelo/: one line each.
set(XELO_PUBLIC_HEADERS
  ${PROJECT_SOURCE_DIR}/library/xelo_library.h
  ${PROJECT_SOURCE_DIR}/library/xelo_result_codes.h
  ${PROJECT_SOURCE_DIR}/library/xelo_result_text.h
  ${PROJECT_SOURCE_DIR}/library/sensor_registry.h
  ${PROJECT_SOURCE_DIR}/science/xelo_science.h
  ${PROJECT_BINARY_DIR}/generated/xelo_version.h)
# Every result layout (C++), installed into include/xelo/layouts/.
file(GLOB XELO_PUBLIC_LAYOUT_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/library/layouts/*.h)

install(TARGETS xelo-decode RUNTIME DESTINATION ${XELO_INSTALL_BINDIR})
if(TARGET XELODecoder)
  install(TARGETS XELODecoder RUNTIME DESTINATION ${XELO_INSTALL_BINDIR})
endif()
install(TARGETS XELOLibrary_2_0 EXPORT XELOTargets
  LIBRARY DESTINATION ${XELO_INSTALL_LIBRARYDIR}
  RUNTIME DESTINATION ${XELO_INSTALL_LIBRARYDIR}
  ARCHIVE DESTINATION lib)
# The science library beside the decoding library (XELO::science).
install(TARGETS xelo_science EXPORT XELOTargets
  LIBRARY DESTINATION ${XELO_INSTALL_LIBRARYDIR}
  RUNTIME DESTINATION ${XELO_INSTALL_LIBRARYDIR}
  ARCHIVE DESTINATION lib)
install(FILES ${XELO_PUBLIC_HEADERS} DESTINATION ${XELO_INSTALL_INCLUDEDIR}/xelo)
install(FILES ${XELO_PUBLIC_LAYOUT_HEADERS} DESTINATION ${XELO_INSTALL_INCLUDEDIR}/xelo/layouts)

# find_package(XELO CONFIG) gives XELO::library.
install(EXPORT XELOTargets NAMESPACE XELO:: DESTINATION ${XELO_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/XELOConfig.cmake.in
  ${PROJECT_BINARY_DIR}/XELOConfig.cmake INSTALL_DESTINATION ${XELO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/XELOConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/XELOConfig.cmake ${PROJECT_BINARY_DIR}/XELOConfigVersion.cmake
  DESTINATION ${XELO_INSTALL_CMAKEDIR})

# pkg-config --cflags --libs xelo (not on Windows, where the CMake package
# serves). Paths are relative to the .pc file, so a tree installed anywhere
# works as it lies.
if(NOT WIN32)
  file(RELATIVE_PATH XELO_PC_PREFIX_FROM_PC /prefix/${XELO_INSTALL_PKGCONFIGDIR} /prefix)
  set(XELO_LIBRARY_FILE_NAME $<TARGET_FILE_NAME:XELOLibrary_2_0>)
  configure_file(cmake/xelo.pc.in ${PROJECT_BINARY_DIR}/xelo.pc.configured @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/xelo.pc INPUT ${PROJECT_BINARY_DIR}/xelo.pc.configured)
  install(FILES ${PROJECT_BINARY_DIR}/xelo.pc DESTINATION ${XELO_INSTALL_PKGCONFIGDIR})
endif()

# The man pages, with the project's version, compressed as Debian wants them.
if(NOT WIN32)
  set(_xelo_pages xelo-decode)
  if(TARGET XELODecoder)
    list(APPEND _xelo_pages XELODecoder)
  endif()
  find_program(XELO_GZIP gzip REQUIRED)
  set(_xelo_compressed)
  foreach(_page IN LISTS _xelo_pages)
    set(_roff ${PROJECT_BINARY_DIR}/man/${_page}.1)
    configure_file(docs/${_page}.1.in ${_roff} @ONLY)
    add_custom_command(OUTPUT ${_roff}.gz
      COMMAND ${XELO_GZIP} -9 -n -f -k ${_roff}
      DEPENDS ${_roff})
    list(APPEND _xelo_compressed ${_roff}.gz)
  endforeach()
  add_custom_target(xelo_man_pages ALL DEPENDS ${_xelo_compressed})
  install(FILES ${_xelo_compressed} DESTINATION ${XELO_INSTALL_MANDIR}/man1)
endif()

install(FILES README.md DESTINATION ${XELO_INSTALL_DOCDIR})
foreach(_licence LICENSE LICENSE.md COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${_licence})
    install(FILES ${_licence} DESTINATION ${XELO_INSTALL_DOCDIR})
  endif()
endforeach()

# (The Python package installs itself from the build tree: PythonPackage.cmake.)
