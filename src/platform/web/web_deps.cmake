# Libraries of the browser build, all static, from the prefix tools/web_setup.sh built.
if(NOT HERORUN_WEB_PREFIX OR NOT EXISTS "${HERORUN_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "HERORUN_WEB_PREFIX must name the prefix tools/web_setup.sh printed")
endif()
set(_p "${HERORUN_WEB_PREFIX}")
# Exceptions are off in this compiler unless asked for; the engine catches its own errors, so
# they stay on. OFF only measures what they cost (a game built so aborts where it would catch).
option(HERORUN_WEB_EXCEPTIONS "Browser build with C++ exceptions" ON)
if(HERORUN_WEB_EXCEPTIONS)
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
endif()
# Its C++ library has coroutines only under std::experimental, which clang 14 warns about.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_compile_options(-mbulk-memory -msimd128)
add_link_options(-mbulk-memory -msimd128)

function(hr_web_lib target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${_p}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${_p}/include;${_p}/include/SDL2")
endfunction()
hr_web_lib(SDL2::SDL2 libSDL2.a)
hr_web_lib(hr_freetype libfreetype.a)
hr_web_lib(hr_zlib libz.a)
set_property(TARGET hr_freetype PROPERTY INTERFACE_LINK_LIBRARIES hr_zlib)
hr_web_lib(SDL2_ttf::SDL2_ttf libSDL2_ttf.a)
set_property(TARGET SDL2_ttf::SDL2_ttf PROPERTY INTERFACE_LINK_LIBRARIES "hr_freetype;SDL2::SDL2")
hr_web_lib(box2d::box2d libbox2d.a)
hr_web_lib(SQLite::SQLite3 libsqlite3.a)
hr_web_lib(PNG::PNG libpng16.a)
set_property(TARGET PNG::PNG PROPERTY INTERFACE_LINK_LIBRARIES hr_zlib)
foreach(t CLI11::CLI11 nlohmann_json::nlohmann_json Threads::Threads)
  add_library(${t} INTERFACE IMPORTED GLOBAL)
endforeach()
set_property(TARGET CLI11::CLI11 nlohmann_json::nlohmann_json PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES "${_p}/include")
set(HERORUN_TESTS OFF CACHE BOOL "" FORCE)
set(HERORUN_BENCH OFF CACHE BOOL "" FORCE)
