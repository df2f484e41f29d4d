# Writes the page as one file (cmake -P): index.html with page.js, the audio
# worklet and the program (oddball.js built with the WebAssembly inside it) in
# its own script elements, so that it plays opened straight from the disk.
# -DPAGE_DIR=<folder of index.html, page.js, audio-worklet.js>
# -DPROGRAM=<oddball.js with the wasm inside> -DOUTPUT=<the .html to write>
foreach(var PAGE_DIR PROGRAM OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "single_page.cmake needs -D${var}=")
  endif()
endforeach()

# A script's text as it may stand between <script> and </script>.
function(read_script file out)
  file(READ "${file}" text)
  string(REPLACE "</script" "<\\/script" text "${text}")
  string(REPLACE "<!--" "<\\!--" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${PAGE_DIR}/index.html" html)
read_script("${PAGE_DIR}/page.js" page)
read_script("${PAGE_DIR}/audio-worklet.js" worklet)
read_script("${PROGRAM}" program)

# Each script element the served page loads by name, and what replaces it.
set(page_tag "<script src=\"page.js\"></script>")
set(program_tag "<script src=\"oddball.js\" onerror=\"oddballPage.failed('oddball.js could not be loaded')\"></script>")
foreach(tag page_tag program_tag)
  string(FIND "${html}" "${${tag}}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html has no ${${tag}}")
  endif()
endforeach()
# The worklet's source is also a plain script: the fallback's ring comes from it.
string(REPLACE "${page_tag}" "<script id=\"oddball-worklet\">\n${worklet}</script>\n<script>\n${page}</script>" html "${html}")
string(REPLACE "${program_tag}" "<script>\n${program}</script>" html "${html}")
file(WRITE "${OUTPUT}.part" "${html}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
