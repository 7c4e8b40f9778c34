# Puts the changelog that package.cmake wrote into the staged package, beside the
# copyright file.
file(GLOB_RECURSE staged "${CPACK_TEMPORARY_DIRECTORY}/*copyright")
list(FILTER staged INCLUDE REGEX "/share/doc/bakrun/copyright$")
list(GET staged 0 copyright)
if(NOT copyright)
  message(FATAL_ERROR "no copyright file staged under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
get_filename_component(doc_dir "${copyright}" DIRECTORY)
file(COPY "${BAKRUN_PACKAGE_CHANGELOG}" DESTINATION "${doc_dir}" FILE_PERMISSIONS OWNER_READ
     OWNER_WRITE GROUP_READ WORLD_READ)
