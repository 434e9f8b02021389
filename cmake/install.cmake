# make install and make deb: the two commands in bin/, the data the program
# finds beside itself in the build tree in share/trainer8080/ (where it looks
# from an installed bin/), and the manual pages.
install(TARGETS trainer8080 t8080 RUNTIME DESTINATION bin)
# Everything the build puts beside the program: help texts, demonstrations
# and, where the checkout has data/exercises/, the exercises.
install(FILES ${HELP_OUTPUTS} ${DEMO_OUTPUTS} ${EXERCISE_OUTPUTS} DESTINATION share/trainer8080)

# Manual pages go compressed, as Debian ships them.
set(MAN_OUTPUTS)
foreach(page trainer8080.1 t8080.1)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/man/${page} > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}
    COMMENT "Manual page ${page}")
  list(APPEND MAN_OUTPUTS ${out})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_OUTPUTS})
install(FILES ${MAN_OUTPUTS} DESTINATION share/man/man1)

set(T8080_MAINTAINER "trainer8080 maintainers <trainer8080@localhost>" CACHE STRING "the Debian package's maintainer")
set(CPACK_PACKAGE_NAME trainer8080)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching environment for Intel 8080 machine code")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A full-screen terminal program in Russian: a student types an 8080\n"
  "program as a listing, one row per byte, each line assembled as it is\n"
  "typed, and runs it in a simulator with the registers, flags, RAM and\n"
  "ports on screen. With help pages, demonstration programs and the\n"
  "companion tool t8080 (program files to and from listings and Intel HEX).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${T8080_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
