find_package(ZLIB REQUIRED)
target_link_libraries(${name} PRIVATE korvel_formats korvel_compose ZLIB::ZLIB)
