# The Python package `xelo`, assembled in the build tree (build/python/): the
# sources of python/, its version from project(VERSION), and the field
# catalogue that xelo_catalogue writes from the C++ tables. The installed
# package, the wheel that `pip install` builds (setup.py) and the tests all
# use this copy.
if(CMAKE_CROSSCOMPILING OR NOT EXISTS ${PROJECT_SOURCE_DIR}/python/xelo)
  return()
endif()

set(XELO_PYTHON_DIR ${PROJECT_BINARY_DIR}/python)
file(GLOB _xelo_python_sources CONFIGURE_DEPENDS
  RELATIVE ${PROJECT_SOURCE_DIR}/python
  ${PROJECT_SOURCE_DIR}/python/pyproject.toml
  ${PROJECT_SOURCE_DIR}/python/setup.py
  ${PROJECT_SOURCE_DIR}/python/xelo/*.py
  ${PROJECT_SOURCE_DIR}/python/xelo/py.typed)
foreach(_source IN LISTS _xelo_python_sources)
  configure_file(python/${_source} ${XELO_PYTHON_DIR}/${_source} COPYONLY)
endforeach()
# A module that the sources no longer have (moved or removed) leaves the
# copy too, so that neither the tests nor `cmake --install` see a stale one.
file(GLOB _xelo_python_copies RELATIVE ${XELO_PYTHON_DIR} ${XELO_PYTHON_DIR}/xelo/*.py)
foreach(_copy IN LISTS _xelo_python_copies)
  if(NOT _copy IN_LIST _xelo_python_sources AND NOT _copy MATCHES "^xelo/_(version|installed)\\.py$")
    file(REMOVE ${XELO_PYTHON_DIR}/${_copy})
  endif()
endforeach()
configure_file(python/xelo/_version.py.in ${XELO_PYTHON_DIR}/xelo/_version.py @ONLY)
configure_file(python/xelo/_installed.py.in ${XELO_PYTHON_DIR}/xelo/_installed.py @ONLY)

# Its distribution metadata, so that importlib.metadata finds the package and
# its xarray backend entry point (engine="xelo") wherever the folder holding
# it is on sys.path: the build tree, the installed tree and the .deb.
set(XELO_PYTHON_DIST_INFO xelo-${PROJECT_VERSION}.dist-info)
file(WRITE ${XELO_PYTHON_DIR}/${XELO_PYTHON_DIST_INFO}/METADATA
  "Metadata-Version: 2.1\nName: xelo\nVersion: ${PROJECT_VERSION}\n")
file(WRITE ${XELO_PYTHON_DIR}/${XELO_PYTHON_DIST_INFO}/entry_points.txt
  "[xarray.backends]\nxelo = xelo._xarray_backend:XeloBackendEntrypoint\n")

set(XELO_CATALOGUE_JSON ${XELO_PYTHON_DIR}/xelo/catalogue.json)
set(XELO_LAYOUTS_JSON ${PROJECT_BINARY_DIR}/generated/layouts.json)
add_custom_command(OUTPUT ${XELO_CATALOGUE_JSON} ${XELO_LAYOUTS_JSON}
  COMMAND xelo_catalogue catalogue ${XELO_CATALOGUE_JSON}
  COMMAND xelo_catalogue layouts ${XELO_LAYOUTS_JSON}
  DEPENDS xelo_catalogue
  COMMENT "Writing the field catalogue of the Python package")
add_custom_target(xelo_python_catalogue ALL DEPENDS ${XELO_CATALOGUE_JSON} ${XELO_LAYOUTS_JSON})

# Installed as a module of Debian's python3 (<prefix>/lib/python3/dist-packages/xelo);
# it finds the library in <prefix>/lib/xelo through _installed.py.
if(NOT WIN32)
  install(DIRECTORY ${XELO_PYTHON_DIR}/xelo DESTINATION ${XELO_INSTALL_PYTHONDIR}
    PATTERN __pycache__ EXCLUDE PATTERN "*.pyc" EXCLUDE PATTERN "*.so" EXCLUDE)
  install(DIRECTORY ${XELO_PYTHON_DIR}/${XELO_PYTHON_DIST_INFO} DESTINATION ${XELO_INSTALL_PYTHONDIR})
endif()
