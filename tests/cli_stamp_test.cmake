find_package(ZLIB REQUIRED)
target_link_libraries(${name} PRIVATE korvel_compose ZLIB::ZLIB)
add_dependencies(${name} korvel-cli)
