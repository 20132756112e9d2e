# cmake -DNM=<nm> -DDLLTOOL=<dlltool> -DIMPORT_LIBRARY=<lib.a> -DDLL=<name.dll> -DOUTPUT=<lib_delay.a> -P DelayLib.cmake
# Makes the delay-import library of DLL from the toolchain's import library of it: every function
# the import library imports (a code symbol X beside its import pointer __imp_X; data cannot be
# delay-loaded, and what else the library holds, such as GUIDs, is no import) goes into a .def
# beside OUTPUT, which dlltool turns into calls that load DLL on the first of them.
execute_process(COMMAND "${NM}" -g --defined-only "${IMPORT_LIBRARY}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} cannot list ${IMPORT_LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\r\n]+" functions "${symbols}")
if(NOT functions)
  message(FATAL_ERROR "${IMPORT_LIBRARY} holds no functions")
endif()
set(def "LIBRARY ${DLL}\nEXPORTS\n")
foreach(line IN LISTS functions)
  string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${line}")
  string(FIND "${symbols}" " I __imp_${name}\n" imported)
  if(imported GREATER -1)
    string(APPEND def "${name}\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}.def" "${def}")
execute_process(COMMAND "${DLLTOOL}" --input-def "${OUTPUT}.def" --output-delaylib "${OUTPUT}" --dllname "${DLL}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${DLLTOOL} cannot make ${OUTPUT}")
endif()
