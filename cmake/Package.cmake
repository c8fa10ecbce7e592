# cpack: a .deb on Linux (cpack -G DEB), a zip to unpack and run on Windows
# (cpack -G ZIP). Both hold what cmake --install installs.
set(CPACK_PACKAGE_NAME ${XELO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "XELO Decoder developers")
# The .deb's Maintainer field; a release build sets the real address.
set(XELO_PACKAGE_CONTACT "XELO Decoder maintainers <maintainers@xelo-decoder.invalid>"
  CACHE STRING "Maintainer name and address written into the packages")
set(CPACK_PACKAGE_CONTACT ${XELO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "decoder of profiling-float sensor files into CSV reports")
set(CPACK_PACKAGE_DESCRIPTION
  "XELO Decoder turns the binary .hex files that the scientific sensors of a
profiling float leave each cycle (CTD, oxygen, radiometers, bio-optics, pH,
nitrate, particle counter, external triggers) into CSV reports. It holds the
decoding library XELOLibrary, the command line xelo-decode, the window
XELODecoder, and the headers, CMake package and pkg-config file for programs
that call the library.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_xelo_platform win32)
  else()
    set(_xelo_platform win64)
  endif()
  # One top folder of that name, the programs and the library in it.
  set(CPACK_PACKAGE_FILE_NAME ${XELO_PACKAGE_NAME}-${PROJECT_VERSION}-${_xelo_platform})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The runtime dependencies follow the binaries (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
  # The netCDF library is loaded when a NetCDF report is written, so the
  # binaries do not name it: it is declared here.
  set(_xelo_depends)
  if(XELO_NETCDF_PACKAGE)
    list(APPEND _xelo_depends "${XELO_NETCDF_PACKAGE}")
  endif()
  # The Python module xelo (in /usr/lib/python3/dist-packages) decodes with
  # numpy alone; pandas, xarray, netCDF4 and matplotlib serve read(),
  # open_dataset() and the quick-looks.
  if(EXISTS ${PROJECT_SOURCE_DIR}/python)
    list(APPEND _xelo_depends python3 python3-numpy)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-pandas, python3-xarray, python3-netcdf4, \
python3-matplotlib")
  endif()
  list(JOIN _xelo_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The changelog a Debian package carries, for this version.
  string(TIMESTAMP _xelo_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(cmake/changelog.in ${PROJECT_BINARY_DIR}/deb/changelog @ONLY)
  execute_process(COMMAND gzip -9 -n -f -k ${PROJECT_BINARY_DIR}/deb/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_BINARY_DIR}/deb/changelog.gz DESTINATION ${XELO_INSTALL_DOCDIR})
  # What lintian reports and why it stays: see docs/packaging.md.
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides
    DESTINATION share/lintian/overrides RENAME ${XELO_PACKAGE_NAME})
endif()

include(CPack)
