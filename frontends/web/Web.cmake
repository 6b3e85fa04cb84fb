# The browser build (emcmake cmake): the game library without the command
# line, the web front end, and the page's files, into the build folder as
# swipelegion.js / .wasm / .data. Included by the top-level CMakeLists.txt,
# which stops after it; tests, benchmarks and SDL are desktop-only.

# nlohmann-json is header-only: give the compiler its folder alone, not all of /usr/include.
set(SWIPELEGION_JSON_DIR "/usr/include/nlohmann" CACHE PATH "The nlohmann-json headers")
set(json_include ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${SWIPELEGION_JSON_DIR} ${json_include}/nlohmann SYMBOLIC)

# The older library's experimental coroutines work, with a warning on every use.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

list(REMOVE_ITEM GAME_SOURCES ${CMAKE_SOURCE_DIR}/app/CommandLine.cpp)
set(GAME_SOURCE_ASSETS "/assets")
set(GAME_INSTALL_ASSETS "/assets")
add_game_library()
target_include_directories(swipelegion_game SYSTEM PUBLIC ${json_include})

add_executable(swipelegion_web
  ${CMAKE_SOURCE_DIR}/frontends/web/WebMain.cpp
  ${CMAKE_SOURCE_DIR}/frontends/web/WebTransport.cpp
  ${CMAKE_SOURCE_DIR}/frontends/sdl/FrameSource.cpp
  ${CMAKE_SOURCE_DIR}/frontends/sdl/Viewport.cpp)
target_link_libraries(swipelegion_web PRIVATE swipelegion_game)
set_target_properties(swipelegion_web PROPERTIES OUTPUT_NAME swipelegion SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/out)
set(web_exports _sl_boot _sl_resize _sl_step _sl_build _sl_pointer _sl_key _sl_pause _sl_dump _sl_rect
  _sl_cell_rect _sl_storage_failed _malloc _free)
# The page's phone habits: the screen kept awake in a game, the install button.
list(APPEND web_exports _sl_in_game _sl_set_install)
# The online services: the server the page found, and fetch's answers.
list(APPEND web_exports _sl_set_server _sl_http_done _sl_texts)
# The transfer code's entry takes typed keys.
list(APPEND web_exports _sl_type)
list(JOIN web_exports "," web_exports)
target_link_options(swipelegion_web PRIVATE
  --no-entry
  -sMODULARIZE=1 -sEXPORT_NAME=createSwipeLegion -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=${web_exports}"
  "-sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8"
  "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
  "--exclude-file=${CMAKE_SOURCE_DIR}/assets/icons")
set_property(TARGET swipelegion_web APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/assets/SpriteAtlas/GUI.png)
