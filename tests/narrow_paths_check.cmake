# Fails when a program source makes a std::filesystem::path from a narrow string other than
# through PathFromUtf8. On Windows such a path reads the string in the ANSI code page, so a
# Japanese file name names no file and a question about it (is it there? may it be replaced?)
# gets a wrong answer without an error. Allowed inside the parentheses: PathFromUtf8(...), a
# wide string literal, or an ASCII string literal. Run: cmake -DROOT=<source dir> -P this file.
set(offences "")
foreach(folder platform VxDIB formats compose window app cli)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  # The conversion itself lives in SystemPaths.
  list(FILTER sources EXCLUDE REGEX "/tests/|/platform/SystemPaths\\.")
  foreach(source ${sources})
    file(STRINGS "${source}" lines)
    foreach(line IN LISTS lines)
      # "path(" or "path name(" / "path name =" / "path name{" after std::filesystem:: or fs::
      if(line MATCHES "(filesystem|fs)::path[ \t]*(\\(|[A-Za-z_][A-Za-z_0-9]*[ \t]*[({=])[ \t]*([^ \t)].*)?$")
        set(argument "${CMAKE_MATCH_3}")
        if(NOT argument MATCHES "^(PathFromUtf8\\(|L\"|\"[ -~]*\"\\)|ProgramFolder\\.empty)" AND
           NOT line MATCHES "^[ \t]*//")
          file(RELATIVE_PATH name "${ROOT}" "${source}")
          string(APPEND offences "  ${name}: ${line}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "std::filesystem::path made from a narrow string (use PathFromUtf8):\n${offences}")
endif()
