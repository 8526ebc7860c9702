# Compiler settings shared by every target of the project, through one interface target.
option(QW_WERROR "Treat warnings as errors" OFF)
option(QW_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(qw_settings INTERFACE)
target_compile_features(qw_settings INTERFACE cxx_std_20)
target_compile_options(qw_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(qw_settings INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
if(QW_WERROR)
    target_compile_options(qw_settings INTERFACE -Werror)
endif()
if(QW_SANITIZE)
    target_compile_options(qw_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(qw_settings INTERFACE -fsanitize=address,undefined)
endif()
