# The browser build (emcmake, from `make web`): the same core over the
# browser backend, as build-web/ with the page, the module and its data.
# The help texts and demonstration programs are made by the native tools in
# T8080_DATA_DIR (a native build of the help_texts, demos and exercises targets) and
# packed as /app, the program's own directory in the browser.
set(T8080_DATA_DIR "" CACHE PATH "native build holding the help texts and demonstrations")
set(T8080_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "where the page is put together")
if(NOT EXISTS "${T8080_DATA_DIR}/MENU.TXT")
  message(FATAL_ERROR "T8080_DATA_DIR must name a native build with the help texts (make web sets it)")
endif()

list(REMOVE_ITEM CORE_SOURCES ${CMAKE_SOURCE_DIR}/console/terminal.cpp)

set(WEB_DATA)
file(GLOB HELP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/help/*.txt)
foreach(src ${HELP_SOURCES})
  get_filename_component(name ${src} NAME)
  string(TOUPPER ${name} name)
  list(APPEND WEB_DATA ${name})
endforeach()
file(GLOB DEMO_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/demos/*.lst)
foreach(src ${DEMO_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  string(TOUPPER ${name} name)
  list(APPEND WEB_DATA JD${name} JD${name}.TXT)
endforeach()
file(GLOB EXERCISE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/exercises/*.zad)
foreach(src ${EXERCISE_SOURCES})
  get_filename_component(name ${src} NAME)
  list(APPEND WEB_DATA ${name})
endforeach()
set(WEB_PRELOAD)
set(WEB_DATA_FILES)
foreach(name ${WEB_DATA})
  list(APPEND WEB_PRELOAD "SHELL:--preload-file ${T8080_DATA_DIR}/${name}@/app/${name}")
  list(APPEND WEB_DATA_FILES ${T8080_DATA_DIR}/${name})
endforeach()

set(WEB_DIR ${CMAKE_SOURCE_DIR}/web)
add_executable(trainer8080 web/main.cpp console/web.cpp ${CORE_SOURCES})
target_include_directories(trainer8080 PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/console)
set_target_properties(trainer8080 PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${T8080_SITE_DIR})
target_compile_options(trainer8080 PRIVATE -O3)
target_link_options(trainer8080 PRIVATE
  -O3
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=[web_wait,web_yield]
  -sASYNCIFY_STACK_SIZE=65536
  -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=[FS]
  -lidbfs.js
  "SHELL:--js-library ${WEB_DIR}/library.js"
  "SHELL:--pre-js ${WEB_DIR}/pre.js"
  ${WEB_PRELOAD})
set_property(TARGET trainer8080 APPEND PROPERTY LINK_DEPENDS
  ${WEB_DIR}/library.js ${WEB_DIR}/pre.js ${WEB_DATA_FILES})

# The page's own files beside the module; the font, where the system has it.
set(WEB_PAGE_FILES ${WEB_DIR}/index.html ${WEB_DIR}/page.css ${WEB_DIR}/page.js ${WEB_DIR}/keys.js
  ${WEB_DIR}/folder.js ${WEB_DIR}/legend.js ${WEB_DIR}/loader.js)
set(WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
if(EXISTS ${WEB_FONT})
  list(APPEND WEB_PAGE_FILES ${WEB_FONT})
else()
  message(WARNING "fonts-dejavu-core is missing: the page falls back to the browser's monospace fonts")
endif()
set(WEB_PAGE_OUTPUTS)
foreach(src ${WEB_PAGE_FILES})
  get_filename_component(name ${src} NAME)
  add_custom_command(OUTPUT ${T8080_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${T8080_SITE_DIR}/${name}
    DEPENDS ${src} VERBATIM)
  list(APPEND WEB_PAGE_OUTPUTS ${T8080_SITE_DIR}/${name})
endforeach()
add_custom_target(web_page ALL DEPENDS ${WEB_PAGE_OUTPUTS})

# The benchmark page (make web-bench): the accelerated run of a bubble sort
# through the same backend, in build-web-bench/.
set(T8080_BENCH_DIR "${CMAKE_BINARY_DIR}/bench-site" CACHE PATH "where the benchmark page is put together")
add_executable(web_bench EXCLUDE_FROM_ALL web/bench.cpp console/web.cpp ${CORE_SOURCES})
target_include_directories(web_bench PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/console)
set_target_properties(web_bench PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${T8080_BENCH_DIR})
target_compile_options(web_bench PRIVATE -O3)
# EM_ASM names its arguments $0, $1, ...: a dollar in an identifier is an
# extension -Wpedantic reports.
set_source_files_properties(web/bench.cpp PROPERTIES COMPILE_OPTIONS -Wno-dollar-in-identifier-extension)
target_link_options(web_bench PRIVATE
  -O3 -sASYNCIFY -sASYNCIFY_IMPORTS=[web_wait,web_yield] -sASYNCIFY_STACK_SIZE=65536
  -sEXPORTED_RUNTIME_METHODS=[FS] "SHELL:--js-library ${WEB_DIR}/library.js")
set_property(TARGET web_bench APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/library.js)
set(WEB_BENCH_OUTPUTS)
foreach(src ${WEB_PAGE_FILES} ${WEB_DIR}/bench.html ${WEB_DIR}/bench.js)
  get_filename_component(name ${src} NAME)
  add_custom_command(OUTPUT ${T8080_BENCH_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${T8080_BENCH_DIR}/${name}
    DEPENDS ${src} VERBATIM)
  list(APPEND WEB_BENCH_OUTPUTS ${T8080_BENCH_DIR}/${name})
endforeach()
add_custom_target(web_bench_page DEPENDS ${WEB_BENCH_OUTPUTS})
add_dependencies(web_bench web_bench_page)
