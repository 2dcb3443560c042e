# The browser build: herorun.js/.wasm/.data and the page around them, all in ${CMAKE_BINARY_DIR}/site.
set(HR_SITE ${CMAKE_BINARY_DIR}/site)
set(HR_WEB ${CMAKE_SOURCE_DIR}/web)
set(HR_PRELOAD ${CMAKE_BINARY_DIR}/preload)

# The game's font goes with it, cut down to the characters the game can show.
set(HR_FONTS ${HR_PRELOAD}/fonts/DejaVuSans.ttf ${HR_PRELOAD}/fonts/DejaVuSans-Bold.ttf)
add_custom_command(OUTPUT ${HR_FONTS}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/web_fonts.sh ${HR_PRELOAD}/fonts
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web_fonts.sh
  COMMENT "Fonts for the browser build")
add_custom_target(hr_web_fonts DEPENDS ${HR_FONTS})

file(WRITE ${CMAKE_BINARY_DIR}/js_helpers.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

add_executable(herorun ${CMAKE_SOURCE_DIR}/src/app/web_main.cpp)
target_link_libraries(herorun PRIVATE hr_app)
add_dependencies(herorun hr_web_fonts)
set_target_properties(herorun PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${HR_SITE} SUFFIX ".js"
  LINK_DEPENDS "${HR_FONTS}")
# Function names kept in the .wasm, for bench/web_profile.mjs (a larger download, off by default).
option(HERORUN_WEB_PROFILING "Browser build with the game's function names, for profiling" OFF)
if(HERORUN_WEB_PROFILING)
  target_link_options(herorun PRIVATE --profiling-funcs)
endif()
target_link_options(herorun PRIVATE
  -O2
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "-sEXPORTED_FUNCTIONS=[_main,_herorun_set_paused,_herorun_back_in_run,_herorun_count_in,_herorun_test_report,_herorun_test_control,_herorun_test_targets,_herorun_test_command,_herorun_test_work,_herorun_test_drawn]"
  "-sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8]"
  # SDL's audio and timers call these JS helpers; named in a file, as a dollar sign does not
  # survive CMake's link script.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/js_helpers.json"
  --preload-file ${HR_PRELOAD}/fonts@/fonts)

# The home-screen icons: the game's own icon painter, run under node at build time.
add_executable(hr_web_icon ${CMAKE_SOURCE_DIR}/tools/paint_icon.cpp)
target_link_libraries(hr_web_icon PRIVATE hr_game)
# SINGLE_FILE: this emscripten would fetch() a separate .wasm, which node cannot do.
target_link_options(hr_web_icon PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
  -sSINGLE_FILE=1)
set(HR_ICONS)
foreach(size 192 512)
  add_custom_command(OUTPUT ${HR_SITE}/icon-${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HR_SITE}
    COMMAND node $<TARGET_FILE:hr_web_icon> ${HR_SITE}/icon-${size}.png ${size}
    DEPENDS hr_web_icon VERBATIM)
  list(APPEND HR_ICONS ${HR_SITE}/icon-${size}.png)
endforeach()

file(GLOB WEB_PAGE CONFIGURE_DEPENDS ${HR_WEB}/page/*)
add_custom_target(herorun_site ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${HR_SITE} -DPAGE=${HR_WEB}/page
    -P ${CMAKE_SOURCE_DIR}/src/platform/web/stamp_site.cmake
  DEPENDS herorun ${HR_ICONS} ${WEB_PAGE} ${CMAKE_SOURCE_DIR}/src/platform/web/stamp_site.cmake
  COMMENT "The page and its offline copy list")
