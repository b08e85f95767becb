# The browser build (emscripten): the whole game as one WebAssembly program, linked with the
# static libraries scripts/web-libs.sh builds from Debian's sources, plus the page around it.
# Configured by scripts/web.sh (the "web" preset); tests and benchmarks stay native.
set(SHOPVALE_WEB_PREFIX "" CACHE PATH "The libraries built by scripts/web-libs.sh")
set(web_prefix "${SHOPVALE_WEB_PREFIX}")
if(NOT EXISTS "${web_prefix}/lib/libSDL2.a")
  message(FATAL_ERROR "No browser libraries in '${web_prefix}': build them with scripts/web-libs.sh "
                      "and pass its prefix as SHOPVALE_WEB_PREFIX (scripts/web.sh does both)")
endif()

# The game catches exceptions (damaged files, bad JSON), so the browser build carries them, as
# WebAssembly's own exceptions: emscripten's JavaScript emulation sends every call that may
# throw through JavaScript, which made the full store several times slower. Coroutines hand
# control on by tail calls (symmetric transfer), which WebAssembly has only with its tail-call
# feature. This clang still warns that its <experimental/coroutine> goes.
add_compile_options(-fwasm-exceptions -mtail-call -Wno-deprecated-experimental-coroutine)

file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER web_sources EXCLUDE REGEX ".*/platform/net/network\\.cpp$")  # TCP: none in a page
add_executable(shopvale ${web_sources})
target_include_directories(shopvale PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(shopvale SYSTEM PRIVATE
  ${web_prefix}/include ${web_prefix}/include/SDL2 ${web_prefix}/include/imgui
  ${web_prefix}/include/recastnavigation ${web_prefix}/include/bullet ${web_prefix}/include/stb)
target_compile_definitions(shopvale PRIVATE GLM_FORCE_XYZW_ONLY SHOPVALE_ASSET_DIR="/assets"
  SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL)
foreach(lib imgui SDL2 BulletDynamics BulletCollision LinearMath DetourCrowd DetourTileCache
            Detour Recast spdlog fmt stb)
  target_link_libraries(shopvale PRIVATE ${web_prefix}/lib/lib${lib}.a)
endforeach()

set(web_dir ${CMAKE_SOURCE_DIR}/web)
target_link_options(shopvale PRIVATE
  -fwasm-exceptions -mtail-call
  -sUSE_SDL=0                              # SDL2 from Debian's source, not a downloaded port
  # SDL2's audio calls two of emscripten's JavaScript helpers (named in a file: the names
  # start with '$', which the build's shell would expand).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/sdl2_audio_js_functions.txt
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=4MB
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1 -lidbfs.js          # saves in IndexedDB (web/pre.js mounts them)
  -sEXPORTED_FUNCTIONS=_main,_shopvale_summary,_shopvale_send_host_message,_shopvale_page_visibility
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,FS
  --pre-js ${web_dir}/pre.js
  --preload-file ${CMAKE_SOURCE_DIR}/assets@/assets)
set_property(TARGET shopvale APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js)

# The page: the loader's output sits next to the page's own files.
add_custom_command(TARGET shopvale POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web_dir}/index.html ${web_dir}/shell.js
          ${CMAKE_CURRENT_BINARY_DIR}/)
