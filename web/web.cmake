# The browser build, included by CMakeLists.txt under emcmake (`make web`).
#
# build/web/index.html + quondemo.js + quondemo.wasm for a static server,
# and quondemo.html, one file with the wasm and every script in it, that
# plays when opened from disk. Both are made from web/shell.html and the
# page's scripts. The wasm frame-hash test runs under node.

file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/base/*.cpp ${CMAKE_SOURCE_DIR}/image/*.cpp ${CMAKE_SOURCE_DIR}/audio/*.cpp
  ${CMAKE_SOURCE_DIR}/vector/*.cpp ${CMAKE_SOURCE_DIR}/effects/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/driver/*.cpp)
# X11's backend and the OSS and ALSA outputs give way to the page's; the entry is web_main.cpp.
list(FILTER WEB_SOURCES EXCLUDE REGEX "/(main|web_main|xdpy_x11|osssnd|alsasnd|xsnd_device)\\.cpp$")
# No libpng here: the key s takes the page's own PNG of the canvas.
list(APPEND WEB_SOURCES ${CMAKE_SOURCE_DIR}/media/recorder.cpp ${CMAKE_SOURCE_DIR}/media/screenshot_web.cpp)

# The image engine's SSE2 paths build over wasm SIMD, with the same words.
# Link-time optimisation inlines across the modules (the image engine into
# the scenes), which the browser's compiler does not do for a wasm.
# The coroutines hand on to each other by tail calls (symmetric transfer),
# which wasm has in every browser that runs it since 2023.
set(WEB_COMPILE_OPTIONS -msimd128 -msse2 -mtail-call -flto)
add_library(quon STATIC ${WEB_SOURCES} ${ASSET_SOURCES})
target_include_directories(quon PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(quon PUBLIC ${WEB_COMPILE_OPTIONS})
target_compile_definitions(quon PUBLIC QUONDEMO_VERSION="${PROJECT_VERSION}")

# The page calls the driver's step from its own clock (web/page.js), so
# nothing waits and main returns with the runtime alive for the steps.
# The start-up needs about 33 MiB, so the heap grows.
set(WEB_LINK_OPTIONS -flto -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=[_main,_quon_step,_quon_finish,_quon_restart] -sEXPORTED_RUNTIME_METHODS=[UTF8ToString])
set(WEB_SCRIPTS ${CMAKE_SOURCE_DIR}/web/page.js ${CMAKE_SOURCE_DIR}/web/audio.js ${CMAKE_SOURCE_DIR}/web/worklet.js)
foreach(script ${WEB_SCRIPTS})
  list(APPEND WEB_LINK_OPTIONS "SHELL:--pre-js ${script}")
endforeach()
# The page's favicon is the installed icon, inside the page (a data:
# address), so that the single file has it too and a server no request.
set(WEB_ICON ${CMAKE_SOURCE_DIR}/data/icons/quondemo-48.png)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WEB_ICON} ${CMAKE_SOURCE_DIR}/web/shell.html)
execute_process(COMMAND base64 -w 0 ${WEB_ICON} OUTPUT_VARIABLE QUON_ICON_BASE64 RESULT_VARIABLE icon_result)
if(NOT icon_result EQUAL 0 OR QUON_ICON_BASE64 STREQUAL "")
  message(FATAL_ERROR "base64 could not read ${WEB_ICON}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/web/shell.html ${CMAKE_BINARY_DIR}/shell.html @ONLY)
list(APPEND WEB_LINK_OPTIONS "SHELL:--shell-file ${CMAKE_BINARY_DIR}/shell.html" -sMINIFY_HTML=0)

# Where `make web` puts the pages (QUON_WEB_DIR, build/web by default).
set(QUON_WEB_DIR ${CMAKE_BINARY_DIR}/pages CACHE PATH "Where the pages go")
set(WEB_DEPENDS "${CMAKE_BINARY_DIR}/shell.html;${WEB_SCRIPTS}")
# For a static server: the page loads quondemo.js, which loads quondemo.wasm.
add_executable(quondemo_page ${CMAKE_SOURCE_DIR}/driver/web_main.cpp)
target_link_libraries(quondemo_page PRIVATE quon)
target_link_options(quondemo_page PRIVATE ${WEB_LINK_OPTIONS})
set_target_properties(quondemo_page PROPERTIES OUTPUT_NAME quondemo SUFFIX ".html"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/server LINK_DEPENDS "${WEB_DEPENDS}")
add_custom_command(TARGET quondemo_page POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUON_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/server/quondemo.html ${QUON_WEB_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/server/quondemo.js ${CMAKE_BINARY_DIR}/server/quondemo.wasm
          ${QUON_WEB_DIR})
# From disk: one file, the wasm and every script inside.
add_executable(quondemo_single ${CMAKE_SOURCE_DIR}/driver/web_main.cpp)
target_link_libraries(quondemo_single PRIVATE quon)
target_link_options(quondemo_single PRIVATE ${WEB_LINK_OPTIONS} -sSINGLE_FILE=1)
set_target_properties(quondemo_single PROPERTIES OUTPUT_NAME quondemo SUFFIX ".html"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/single LINK_DEPENDS "${WEB_DEPENDS}")
add_custom_command(TARGET quondemo_single POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUON_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/single/quondemo.html ${QUON_WEB_DIR}/quondemo.html)

# The frame-hash test of every scene, the native test's own source, under
# node: GoogleTest from Debian's source package, built here for wasm.
set(GTEST_SOURCE /usr/src/googletest/googletest)
if(EXISTS ${GTEST_SOURCE}/src/gtest-all.cc)
  enable_testing()
  add_library(web_gtest STATIC ${GTEST_SOURCE}/src/gtest-all.cc ${GTEST_SOURCE}/src/gtest_main.cc)
  target_include_directories(web_gtest SYSTEM PUBLIC ${GTEST_SOURCE}/include PRIVATE ${GTEST_SOURCE})
  add_executable(quon_web_tests ${CMAKE_SOURCE_DIR}/tests/driver/frame_hash_test.cpp
                 ${CMAKE_SOURCE_DIR}/tests/base/libc_random_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/headless.cpp)
  target_include_directories(quon_web_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(quon_web_tests PRIVATE quon web_gtest)
  # Synchronous compilation: node 20's fetch cannot read the wasm by path.
  target_link_options(quon_web_tests PRIVATE -flto -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node
                      -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
  set_target_properties(quon_web_tests PROPERTIES SUFFIX ".js")
  add_test(NAME web_frame_hashes COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quon_web_tests>)
  set_tests_properties(web_frame_hashes PROPERTIES TIMEOUT 600)
endif()
