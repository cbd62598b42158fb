# The plain models of the reference library.
target_link_libraries(${name} PRIVATE korvel_reference)
