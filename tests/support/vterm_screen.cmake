# vterm_screen: an 80x25 libvterm screen that test programs feed with the
# caller's bytes and read back as rows of CP437 bytes and colours. Built only
# where libvterm is found for the target (not in the Windows cross build);
# test programs check if(TARGET vterm_screen).
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig)
  if(PkgConfig_FOUND)
    pkg_check_modules(VTERM IMPORTED_TARGET vterm)
  endif()
endif()
if(VTERM_FOUND)
  add_library(vterm_screen STATIC ${CMAKE_CURRENT_LIST_DIR}/vterm_screen.cpp)
  target_include_directories(vterm_screen PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vterm_screen PUBLIC PkgConfig::VTERM)
  quilt_options(vterm_screen)
else()
  message(STATUS "libvterm not found: screen tests that need it are left out")
endif()
