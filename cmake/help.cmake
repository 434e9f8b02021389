# The help and menu texts: data/help/*.txt (UTF-8) become code page 866 files
# with CR LF beside the program, under their names in capitals (MENU.TXT, ...).
file(GLOB HELP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/help/*.txt)
# The program opens these by name: without one it would run with an empty page.
foreach(name MENU MOV MAT LOG PER PER2 DOP DOP2 SHMENU SHMENUW CPRAV CPRAVW BLOK)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/data/help/${name}.txt)
    message(FATAL_ERROR "data/help/${name}.txt is missing")
  endif()
endforeach()
set(HELP_OUTPUTS)
foreach(src ${HELP_SOURCES})
  get_filename_component(name ${src} NAME)
  string(TOUPPER ${name} name)
  set(out ${CMAKE_BINARY_DIR}/${name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND helpconv ${src} ${out}
    DEPENDS helpconv ${src}
    COMMENT "Help text ${name}"
    VERBATIM)
  list(APPEND HELP_OUTPUTS ${out})
endforeach()
add_custom_target(help_texts ALL DEPENDS ${HELP_OUTPUTS})
