# Browser page capture: the readers against fixture files, the search orders with fake process
# lists, real browsers where they are installed, and fuzzers of the two binary readers.
get_filename_component(browser_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/../fixtures/browsers ABSOLUTE)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)

vemko_add_test(NAME tst_browsercapture SOURCES tst_browsercapture.cpp SessionWriters.h
               LIBRARIES vemko_browsercapture Qt6::Gui PkgConfig::LZ4 TIMEOUT 60)
target_compile_definitions(tst_browsercapture PRIVATE VEMKO_BROWSER_FIXTURES="${browser_fixtures}")

vemko_add_test(NAME tst_realbrowsers SOURCES tst_realbrowsers.cpp LIBRARIES vemko_browsercapture Qt6::Network TIMEOUT 120)

vemko_add_fuzzer(NAME fuzz_snss SOURCES fuzz_snss.cpp LIBRARIES vemko_browsercapture
                 CORPUS ${browser_fixtures}/snss-corpus)
vemko_add_fuzzer(NAME fuzz_mozlz4 SOURCES fuzz_mozlz4.cpp LIBRARIES vemko_browsercapture
                 CORPUS ${browser_fixtures}/mozlz4-corpus)
