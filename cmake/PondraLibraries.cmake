# The engine's and the game's libraries, their sources and what each links,
# for both builds: the desktop one (CMakeLists.txt) and the browser one
# (web/CMakeLists.txt, Emscripten) include this file after setting
# PONDRA_ROOT and finding their packages.
#
# Each engine folder is one static library; sources are globbed so that
# adding a file needs no edit here. A folder's sources are shared by both
# builds except its web/ folders (the browser's forms, compiled only there)
# and the files named DESKTOP (the desktop's forms, compiled only there).
# Which form a world runs is its platform's: the interfaces and their
# implementations are in the engine (see ARCHITECTURE.md, the platform seam).

if(EMSCRIPTEN)
  set(PONDRA_PLATFORM browser)
else()
  set(PONDRA_PLATFORM desktop)
endif()

# pondra_library(NAME DIR [DEPS...]
#                [DESKTOP files...]       desktop-only sources (relative to DIR)
#                [DESKTOP_DEPS libs...]   what the desktop forms link
#                [BROWSER_LINK options...] what the browser forms link)
# A static library of every .cpp and .c below DIR as above; an INTERFACE
# library when DIR holds none. DEPS are linked in both builds.
function(pondra_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 lib "" "" "DESKTOP;DESKTOP_DEPS;BROWSER_LINK")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PONDRA_ROOT}/${dir}/*.cpp ${PONDRA_ROOT}/${dir}/*.c)
  set(desktop_srcs "")
  foreach(file ${lib_DESKTOP})
    if(NOT EXISTS ${PONDRA_ROOT}/${dir}/${file})
      message(FATAL_ERROR "pondra_library(${name}): no ${dir}/${file}")
    endif()
    list(APPEND desktop_srcs ${PONDRA_ROOT}/${dir}/${file})
  endforeach()
  set(browser_srcs ${srcs})
  list(FILTER browser_srcs INCLUDE REGEX "/web/[^/]*$")
  list(FILTER srcs EXCLUDE REGEX "/web/[^/]*$")
  if(desktop_srcs)
    list(REMOVE_ITEM srcs ${desktop_srcs})
  endif()
  if(PONDRA_PLATFORM STREQUAL "desktop")
    list(APPEND srcs ${desktop_srcs})
    set(deps ${lib_UNPARSED_ARGUMENTS} ${lib_DESKTOP_DEPS})
  else()
    list(APPEND srcs ${browser_srcs})
    set(deps ${lib_UNPARSED_ARGUMENTS})
  endif()

  if(srcs)
    add_library(${name} STATIC ${srcs})
    set(scope PUBLIC)
    if(PONDRA_PCH)
      target_precompile_headers(${name} PRIVATE ${PONDRA_PCH_HEADERS})
    endif()
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PONDRA_ROOT})
  target_link_libraries(${name} ${scope} ${deps})
  if(PONDRA_PLATFORM STREQUAL "browser" AND lib_BROWSER_LINK)
    target_link_options(${name} INTERFACE ${lib_BROWSER_LINK})
  endif()
endfunction()

pondra_library(engine_base   engine/base   nlohmann_json::nlohmann_json
  DESKTOP DiskStorage.cpp DesktopUrlOpener.cpp SideBySide.cpp
  DESKTOP_DEPS Threads::Threads
  BROWSER_LINK -lidbfs.js)
pondra_library(engine_tween  engine/tween  engine_base)
pondra_library(engine_core   engine/core   engine_base engine_tween)
pondra_library(engine_audio  engine/audio  engine_core
  DESKTOP SdlAudioDevice.cpp
  DESKTOP_DEPS SDL2::SDL2)
pondra_library(engine_net    engine/net    engine_core
  DESKTOP CurlTransport.cpp WorkerThread.cpp DurableWriter.cpp
  DESKTOP_DEPS ${CMAKE_DL_LIBS}
  # Requests are kept in memory only: without the fetch cache in IndexedDB
  # the program need not wait for that database to open before main.
  BROWSER_LINK -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0)
pondra_library(engine_render engine/render engine_core
  DESKTOP SdlRenderer.cpp SdlImage.cpp Font.cpp TextCache.cpp TextureCache.cpp PictureCache.cpp
  DESKTOP_DEPS SDL2::SDL2 SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf
  BROWSER_LINK -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -lGL)
pondra_library(engine_input  engine/input  engine_core)
pondra_library(engine_world2d engine/world2d engine_input engine_render)
pondra_library(engine_ui     engine/ui     engine_world2d engine_input engine_render)
pondra_library(engine_world3d engine/world3d engine_ui engine_world2d engine_input engine_render)
pondra_library(engine_sdk    engine/sdk    engine_ui engine_net)
pondra_library(engine_backends engine/backends engine_ui engine_sdk engine_net engine_audio
  DESKTOP SdlBackend.cpp)
add_library(engine INTERFACE)
target_link_libraries(engine INTERFACE engine_backends engine_sdk engine_world3d engine_ui engine_world2d engine_input
  engine_core engine_net engine_audio engine_render engine_tween engine_base)

pondra_library(pondra_game game engine DESKTOP core/DesktopSounds.cpp)
