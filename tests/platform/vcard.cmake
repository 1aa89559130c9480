# The vCard reader and the address book built on it.
vemko_add_test(NAME tst_vcard
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vcard.cpp
               LIBRARIES vemko_platform)
vemko_add_fuzzer(NAME fuzz_vcard
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vcard.cpp
                 LIBRARIES vemko_platform
                 CORPUS ${CMAKE_CURRENT_LIST_DIR}/../fixtures/vcard)
