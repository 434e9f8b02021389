# The demonstration programs: data/demos/NAME.lst (text listings) become the
# program files JDNAME beside the program, built by the companion tool with
# its assembly pass so that label-named jumps carry their addresses; the
# remarks at the head of each listing become JDNAME.TXT, the page shown when
# the demonstration is opened.
file(GLOB DEMO_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/demos/*.lst)
if(NOT DEMO_SOURCES)
  message(FATAL_ERROR "no demonstration programs in data/demos/")
endif()
set(DEMO_OUTPUTS)
foreach(src ${DEMO_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  string(TOUPPER ${name} name)
  set(out ${CMAKE_BINARY_DIR}/JD${name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND t8080 build -a ${src} ${out}
    DEPENDS t8080 ${src}
    COMMENT "Demonstration program JD${name}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${out}.TXT
    COMMAND helpconv --remarks ${src} ${out}.TXT
    DEPENDS helpconv ${src}
    COMMENT "Remarks of JD${name}"
    VERBATIM)
  list(APPEND DEMO_OUTPUTS ${out} ${out}.TXT)
endforeach()
add_custom_target(demos ALL DEPENDS ${DEMO_OUTPUTS})
