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
