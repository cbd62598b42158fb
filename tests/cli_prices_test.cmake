target_link_libraries(${name} PRIVATE korvel_compose)
add_dependencies(${name} korvel-cli)
