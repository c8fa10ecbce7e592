# Where an installed tree keeps each piece, relative to the prefix. The
# programs find the library relative to their own folder, so the library's
# folder is fixed (not the platform's multiarch library folder).
set(XELO_PACKAGE_NAME xelo-decoder)
if(WIN32)
  # Unpacked and run where it lies: the programs and the library side by side.
  set(XELO_INSTALL_BINDIR .)
  set(XELO_INSTALL_LIBRARYDIR .)
  set(XELO_INSTALL_DOCDIR .)
else()
  set(XELO_INSTALL_BINDIR bin)
  set(XELO_INSTALL_LIBRARYDIR lib/xelo)
  set(XELO_INSTALL_DOCDIR share/doc/${XELO_PACKAGE_NAME})
endif()
set(XELO_INSTALL_INCLUDEDIR include)
set(XELO_INSTALL_DATADIR share/xelo)
set(XELO_INSTALL_MANDIR share/man)
set(XELO_INSTALL_CMAKEDIR lib/cmake/XELO)
set(XELO_INSTALL_PKGCONFIGDIR lib/pkgconfig)
# The Python package `xelo`, where Debian's python3 imports it; a tree
# installed elsewhere is used with PYTHONPATH=<prefix>/lib/python3/dist-packages.
set(XELO_INSTALL_PYTHONDIR lib/python3/dist-packages)

# The library's folder as seen from the programs' ("../lib/xelo"; empty when
# they share one).
file(RELATIVE_PATH XELO_LIBRARY_FROM_PROGRAMS
  /prefix/${XELO_INSTALL_BINDIR} /prefix/${XELO_INSTALL_LIBRARYDIR})

# The library's folder as seen from the installed Python package's folder
# ("../../../xelo").
file(RELATIVE_PATH XELO_LIBRARY_FROM_PYTHON
  /prefix/${XELO_INSTALL_PYTHONDIR}/xelo /prefix/${XELO_INSTALL_LIBRARYDIR})
