# Libraries of the browser build, all static, from the prefix tools/web_setup.sh built.
if(NOT HERORUN_WEB_PREFIX OR NOT EXISTS "${HERORUN_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "HERORUN_WEB_PREFIX must name the prefix tools/web_setup.sh printed")
endif()
set(_p "${HERORUN_WEB_PREFIX}")
# Exceptions are off in this compiler unless asked for; the engine catches its own errors.
add_compile_options(-fexceptions)
# Its C++ library has coroutines only under std::experimental, which clang 14 warns about.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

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
