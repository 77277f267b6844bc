# Build settings: addresses and identifiers compiled into the client. Loopback
# defaults, so the demo and the tests point everything at 127.0.0.1; the
# executable can override them with options.
set(EMBER_CONTENT_ROOT "http://127.0.0.1:18080" CACHE STRING "Content server root address")
set(EMBER_CONFIG_URL "http://127.0.0.1:18080/configs/" CACHE STRING "Channel configuration server address")
set(EMBER_REPORT_URL "" CACHE STRING "Error-report endpoint (empty: no upload)")
set(EMBER_DEV_SERVER "127.0.0.1" CACHE STRING "Development game server host")
set(EMBER_BUILD_TAG "dev" CACHE STRING "Build tag written into error reports")
set(EMBER_APP_VERSION "1.0.0" CACHE STRING "Installed app version")

set(EMBER_WARNINGS -Wall -Wextra)
# Debug sections compressed: a third of the disk a build takes, same debugging.
add_compile_options(-gz)
add_link_options(-gz)
if(EMBER_FUZZ)
    # The readers under test are instrumented (fuzz/CMakeLists.txt); every
    # executable of this build carries the sanitizer runtime they need.
    add_link_options(-fsanitize=address,undefined)
endif()
if(EMBER_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
