# One interface target that carries the language level, the warnings, the Qt strictness
# defines and the sanitizer flags for every target of the project.
add_library(vemko_common INTERFACE)
target_compile_features(vemko_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

target_compile_options(vemko_common INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                              -Wold-style-cast -Woverloaded-virtual)
if(VEMKO_WERROR)
  target_compile_options(vemko_common INTERFACE -Werror)
endif()

target_compile_definitions(vemko_common INTERFACE
  QT_NO_KEYWORDS                      # GMime and Qt share the word "signals"
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

if(VEMKO_SANITIZE)
  set(VEMKO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(vemko_common INTERFACE ${VEMKO_SANITIZER_FLAGS})
  target_link_options(vemko_common INTERFACE ${VEMKO_SANITIZER_FLAGS})
endif()

# ThreadSanitizer cannot share a process with AddressSanitizer. -O1 keeps the instrumented tests
# fast enough to run in the test command while the reports still show the frames of our code.
if(VEMKO_TSAN)
  if(VEMKO_SANITIZE)
    message(FATAL_ERROR "VEMKO_TSAN and VEMKO_SANITIZE cannot be combined: build them in two directories")
  endif()
  set(VEMKO_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(vemko_common INTERFACE ${VEMKO_TSAN_FLAGS} -O1 -g)
  target_link_options(vemko_common INTERFACE ${VEMKO_TSAN_FLAGS})

  # Linked into each program of this build: see tests/TsanShims.cpp for the two ways in which Qt,
  # not built with the sanitizer, would mislead it.
  add_library(vemko_tsan_shims OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/tests/TsanShims.cpp)
  target_link_libraries(vemko_tsan_shims PUBLIC vemko_common Qt6::Core ${CMAKE_DL_LIBS})
  target_link_options(vemko_tsan_shims INTERFACE -Wl,--export-dynamic-symbol=clone
                      -Wl,--export-dynamic-symbol=_ZNK11QThreadPool8containsEPK7QThread)
endif()
