add_dependencies(${name} korvel-cli)
