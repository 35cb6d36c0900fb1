# The browser build's libraries are static (built by scripts/web-deps.sh); their packages name them
# "-static". The desktop names are given to them here, for every directory of the build.
foreach(pkg SDL2 SDL2_ttf SDL2_mixer)
  find_package(${pkg} REQUIRED)
  if(NOT TARGET ${pkg}::${pkg})
    set_target_properties(${pkg}::${pkg}-static PROPERTIES IMPORTED_GLOBAL TRUE)
    add_library(${pkg}::${pkg} ALIAS ${pkg}::${pkg}-static)
  endif()
endforeach()

# The engine reports errors with exceptions: emscripten leaves them off unless asked. WebAssembly's own
# exceptions (Debian's emscripten ships the libraries built for them, "-except"): a call that may throw costs
# nothing until something is thrown, where emscripten's JavaScript exceptions send every such call through JS.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# The WebAssembly features of the whole build, shared with its libraries.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/code-flags.txt SLICEFALL_WEB_CODE_FLAGS REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/code-flags.txt)
add_compile_options(${SLICEFALL_WEB_CODE_FLAGS})
add_link_options(${SLICEFALL_WEB_CODE_FLAGS})
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/shim/std)
# libc++ 14's containers have no constexpr constructors, so "constinit" on one cannot compile; without it
# the same empty container is still initialised before main, which is all the browser build needs.
add_compile_options(-Dconstinit= -Wno-keyword-macro)
