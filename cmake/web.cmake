# The show as a web page (emcmake cmake): oddball.js and oddball.wasm from the
# show's libraries and the web host, beside the page's own files, in site/.
set(ODDBALL_SITE ${CMAKE_BINARY_DIR}/site)
set(ODDBALL_PAGE_FILES index.html page.js audio-worklet.js)

set(web_host_sources web/web_host.cpp run.cpp session.cpp fanout.cpp problems.cpp)
list(TRANSFORM web_host_sources PREPEND ${CMAKE_SOURCE_DIR}/src/host/)
add_executable(oddball_web ${web_host_sources})
target_include_directories(oddball_web PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(oddball_web PRIVATE oddball_show)
set_target_properties(oddball_web PROPERTIES OUTPUT_NAME oddball SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${ODDBALL_SITE})
target_link_options(oddball_web PRIVATE
  --no-entry
  -sASYNCIFY
  -sMODULARIZE -sEXPORT_NAME=createOddball
  -sEXPORTED_FUNCTIONS=_oddball_play
  -sEXPORTED_RUNTIME_METHODS=ccall
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sALLOW_MEMORY_GROWTH)

foreach(file ${ODDBALL_PAGE_FILES})
  configure_file(${CMAKE_SOURCE_DIR}/src/host/web/${file} ${ODDBALL_SITE}/${file} COPYONLY)
endforeach()
