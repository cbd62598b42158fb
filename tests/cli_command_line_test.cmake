add_dependencies(${name} korvel-cli)
target_link_libraries(${name} PRIVATE korvel_compose)
