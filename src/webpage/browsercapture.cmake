# Taking the page a running browser shows, from the browser's own session state.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)

add_library(vemko_browsercapture STATIC
  BrowserCapture.cpp BrowserCapture.h
  browsers/BrowserReader.h
  browsers/SessionFiles.cpp browsers/SessionFiles.h
  browsers/GnomeWebReader.cpp browsers/GnomeWebReader.h
  browsers/FirefoxReader.cpp browsers/FirefoxReader.h
  browsers/ChromiumReader.cpp browsers/ChromiumReader.h
  browsers/FalkonReader.cpp browsers/FalkonReader.h
)
target_include_directories(vemko_browsercapture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/browsers)
target_link_libraries(vemko_browsercapture PUBLIC vemko_common vemko_platform Qt6::Core PRIVATE PkgConfig::LZ4)
