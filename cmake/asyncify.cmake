# Asyncify lets the page's program sleep inside the show's waits (the
# presenter's sleep, reached from the machine's retrace) and go on where it
# was. It instruments every function that may be on the stack at such a sleep,
# and takes any indirect call (a port device's virtual access, the card's
# mixing path, an interrupt handler, a sink) as one that may sleep, so by
# itself it instruments the card, its mixer, the player and every port access:
# about a tenth of the program's time in WebAssembly. None of these waits, so
# none can be on the stack at a sleep; they are left as they are. (A name here
# that is on that stack after all stops the page with an error at its first
# sleep, which every page test would show.)
set(ODDBALL_NEVER_SLEEP
  "pc::Gf1::*"
  "pc::gf1mix::*"
  "pc::PortDevice::*"
  "pc::Machine::in8*"
  "pc::Machine::out16*"
  "pc::Machine::routeOut8*"
  "pc::Machine::trace*"
  "pc::Machine::AudioForwarder::*"
  "music::*")

# Links `target` with Asyncify and the list above (handed over in a file: the
# names hold characters a command line would take apart).
set(ODDBALL_NEVER_SLEEP_FILE ${CMAKE_BINARY_DIR}/asyncify-never-sleep.json)
list(JOIN ODDBALL_NEVER_SLEEP "\", \"" names)
file(CONFIGURE OUTPUT ${ODDBALL_NEVER_SLEEP_FILE} CONTENT "[\"${names}\"]\n")
function(oddball_asyncify target)
  target_link_options(${target} PRIVATE -sASYNCIFY "-sASYNCIFY_REMOVE=@${ODDBALL_NEVER_SLEEP_FILE}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ODDBALL_NEVER_SLEEP_FILE})
endfunction()
