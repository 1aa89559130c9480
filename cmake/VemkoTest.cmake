# vemko_add_test(NAME name SOURCES files... LIBRARIES libs... [ENVIRONMENT k=v...] [WRAPPER cmd...])
# builds one Qt Test program and registers it with CTest. Every test runs on the offscreen
# platform with a throwaway HOME so that nothing reads or writes the developer's own files.
function(vemko_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT;WRAPPER;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE vemko_common Qt6::Test ${T_LIBRARIES})
  # Test tables write their expected texts as plain literals; the product's code may not.
  target_compile_options(${T_NAME} PRIVATE -UQT_NO_CAST_FROM_ASCII -UQT_NO_CAST_TO_ASCII)
  if(VEMKO_TSAN)
    target_link_libraries(${T_NAME} PRIVATE vemko_tsan_shims)
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-homes/${T_NAME})
  add_test(NAME ${T_NAME}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-test-home ${home} ${T_WRAPPER} $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEMKO_SOURCE_DIR=${CMAKE_SOURCE_DIR};VEMKO_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENVIRONMENT}")
endfunction()
