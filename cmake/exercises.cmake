# The exercises: data/exercises/*.zad (UTF-8 text, read as they are) are
# copied beside the program, where the list of exercises finds them after the
# current directory's own.
file(GLOB EXERCISE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/exercises/*.zad)
set(EXERCISE_OUTPUTS)
foreach(src ${EXERCISE_SOURCES})
  get_filename_component(name ${src} NAME)
  set(out ${CMAKE_BINARY_DIR}/${name})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}
    DEPENDS ${src}
    COMMENT "Exercise ${name}"
    VERBATIM)
  list(APPEND EXERCISE_OUTPUTS ${out})
endforeach()
add_custom_target(exercises ALL DEPENDS ${EXERCISE_OUTPUTS})
