target_link_libraries(${name} PRIVATE korvel_windowmodel)
