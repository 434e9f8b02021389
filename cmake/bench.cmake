# Benchmarks: one program per file in bench/, built only on request
# (-DT8080_BENCH=ON, as `make bench` does).
if(T8080_BENCH)
  find_package(benchmark REQUIRED)
  file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(src ${BENCH_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} ${src})
    target_link_libraries(bench_${name} PRIVATE t8080core benchmark::benchmark)
  endforeach()
endif()
