# Writes the man page of a program from its --help text:
#   cmake -DPROGRAM=path -DNAME=pux -DSUMMARY=text -DVERSION=x.y.z -DOUTPUT=pux.1 -P PuxManPage.cmake
# The help text is the program's own, shown as it prints it; the page adds
# the name line, the version and where the installation keeps its files.

foreach(required PROGRAM NAME SUMMARY VERSION OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "PuxManPage: ${required} is not set")
  endif()
endforeach()

# Nobody is there to close a window.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${PROGRAM}" --help
  OUTPUT_VARIABLE help ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "PuxManPage: '${PROGRAM} --help' failed (${result}): ${errors}")
endif()

# roff: a backslash is written \e, and a line starting with a dot or an
# apostrophe would be a request.
function(pux_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(NOT help MATCHES "\n$")
  string(APPEND help "\n")
endif()
pux_roff(help "${help}")
pux_roff(summary "${SUMMARY}")
string(TOUPPER "${NAME}" title)
set(page ".TH ${title} 1 \"\" \"${NAME} ${VERSION}\" \"Comandi utente\"
.SH NOME
${NAME} \\- ${summary}
.SH DESCRIZIONE
.ta T 8n
.nf
${help}.fi
")
if(DEFINED EXTRA)
  pux_roff(extra "${EXTRA}")
  string(APPEND page ".SH FILE\n${extra}\n")
endif()
file(WRITE "${OUTPUT}" "${page}")
