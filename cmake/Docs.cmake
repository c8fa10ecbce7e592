# The site (docs/, Sphinx with furo, numpydoc and MyST): target xelo_docs,
# which `make docs` builds into <build>/docs/html. It documents this build
# tree: the API reference imports its Python package, the column and layout
# tables read the catalogue its xelo_catalogue writes, and the doctests run
# with its library. Warnings are errors and every reference must resolve.
# Not part of `all`: the docs.* tests build it in the Linux tree, and
# tools/package.sh builds it for the .deb, which installs it as
# <docdir>/html (skipped by cmake --install when it was not built).
if(CMAKE_CROSSCOMPILING OR NOT TARGET xelo_python_catalogue)
  return()
endif()
find_program(XELO_SPHINX_BUILD sphinx-build)
if(NOT XELO_SPHINX_BUILD)
  message(STATUS "sphinx-build not found: no target xelo_docs (make deps installs it)")
  return()
endif()

set(XELO_DOCS_HTML ${PROJECT_BINARY_DIR}/docs/html)
set(XELO_DOCS_COMMAND ${CMAKE_COMMAND} -E env XELO_BUILD_DIR=${PROJECT_BINARY_DIR}
  ${XELO_SPHINX_BUILD} -W --keep-going -n -q -d ${PROJECT_BINARY_DIR}/docs/doctrees)
add_custom_target(xelo_docs
  COMMAND ${XELO_DOCS_COMMAND} -b html ${PROJECT_SOURCE_DIR}/docs ${XELO_DOCS_HTML}
  DEPENDS xelo_python_catalogue XELOLibrary_2_0
  COMMENT "Building the site into ${XELO_DOCS_HTML}"
  VERBATIM)

install(DIRECTORY ${XELO_DOCS_HTML}/ DESTINATION ${XELO_INSTALL_DOCDIR}/html OPTIONAL
  PATTERN .buildinfo EXCLUDE PATTERN .doctrees EXCLUDE)
