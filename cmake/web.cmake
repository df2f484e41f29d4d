# The show as a web page (emcmake cmake): oddball.js and oddball.wasm from the
# show's libraries and the web host, beside the page's own files, in site/.
set(ODDBALL_SITE ${CMAKE_BINARY_DIR}/site)
set(ODDBALL_PAGE_FILES index.html page.js audio-worklet.js)
include(${CMAKE_SOURCE_DIR}/cmake/asyncify.cmake)

# WebAssembly SIMD for everything the page runs: the card's SSE2 mixing path
# through Emscripten's SSE2 header (gf1_mix_sse2.cpp), the rest vectorised
# where the compiler can. The libraries are made before this file is read,
# so the flag goes to every target of the folder, these ones too (at the end).
set(ODDBALL_WEB_SIMD -msimd128 -msse2)

# The web host's folder, over the session every host runs through and the
# presentation core the window uses too.
file(GLOB web_host_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/web/*.cpp)
add_executable(oddball_web ${web_host_sources})
target_link_libraries(oddball_web PRIVATE oddball_session oddball_present)
set_target_properties(oddball_web PROPERTIES OUTPUT_NAME oddball SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${ODDBALL_SITE})
# The program's entries are the functions web_host.cpp marks EMSCRIPTEN_KEEPALIVE:
# that list is the only one.
target_link_options(oddball_web PRIVATE
  --no-entry
  -sMODULARIZE -sEXPORT_NAME=createOddball
  -sEXPORTED_RUNTIME_METHODS=ccall
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sALLOW_MEMORY_GROWTH)
oddball_asyncify(oddball_web)

foreach(file ${ODDBALL_PAGE_FILES})
  configure_file(${CMAKE_SOURCE_DIR}/src/host/web/${file} ${ODDBALL_SITE}/${file} COPYONLY)
endforeach()

# The same page as one file, build-web/oddball.html, to be opened from the
# disk: a second link of the program with the WebAssembly inside its script,
# and the page's scripts written into index.html.
add_executable(oddball_web_single ${web_host_sources})
target_link_libraries(oddball_web_single PRIVATE oddball_session oddball_present)
get_target_property(ODDBALL_WEB_LINK oddball_web LINK_OPTIONS)
target_link_options(oddball_web_single PRIVATE ${ODDBALL_WEB_LINK} -sSINGLE_FILE=1)
# Its options are the page's, Asyncify's list among them: relinked when the list changes.
set_property(TARGET oddball_web_single APPEND PROPERTY LINK_DEPENDS ${ODDBALL_NEVER_SLEEP_FILE})
set_target_properties(oddball_web_single PROPERTIES OUTPUT_NAME oddball SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/single)
set(ODDBALL_PAGE_SOURCES)
foreach(file ${ODDBALL_PAGE_FILES})
  list(APPEND ODDBALL_PAGE_SOURCES ${CMAKE_SOURCE_DIR}/src/host/web/${file})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/oddball.html
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${CMAKE_SOURCE_DIR}/src/host/web -DPROGRAM=${CMAKE_BINARY_DIR}/single/oddball.js
    -DOUTPUT=${CMAKE_BINARY_DIR}/oddball.html -P ${CMAKE_SOURCE_DIR}/cmake/single_page.cmake
  DEPENDS oddball_web_single ${ODDBALL_PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/single_page.cmake
  COMMENT "the page as one file: oddball.html")
add_custom_target(oddball_single_page ALL DEPENDS ${CMAKE_BINARY_DIR}/oddball.html)

get_property(web_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach(target ${web_targets})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL STATIC_LIBRARY OR type STREQUAL EXECUTABLE)
    target_compile_options(${target} PRIVATE ${ODDBALL_WEB_SIMD})
  endif()
endforeach()
