# Writes the manual page of kt40551 from the tool's own help: the command list of
# 'kt40551 help' and the whole text of 'kt40551 help COMMAND' for each of them.
#   cmake -DTOOL=path/to/kt40551 -DOUTPUT=kt40551.1 -P man_page.cmake

function(run_tool out_var)
    execute_process(COMMAND ${TOOL} ${ARGN} OUTPUT_VARIABLE out RESULT_VARIABLE code)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "'kt40551 ${ARGN}' ended with ${code}")
    endif()
    set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# Text as roff takes it: backslashes and minus signs escaped, no line begins with a control
# character.
function(roff out_var text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# A help text as a sentence: capital first letter, full stop at the end.
function(sentence out_var text)
    string(SUBSTRING "${text}" 0 1 first)
    string(SUBSTRING "${text}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    set(text "${first}${rest}")
    if(NOT text MATCHES "[.!?]$")
        string(APPEND text ".")
    endif()
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

run_tool(help help)
run_tool(version --version)
string(STRIP "${version}" version)
string(REGEX MATCH "^kt40551 [^ ]+ - ([^\n]+)" _ "${help}")
roff(title "${CMAKE_MATCH_1}")
string(REGEX MATCH "\nExit codes: ([^\n]+)" _ "${help}")
roff(exit_codes "${CMAKE_MATCH_1}")

set(commands "")
string(REGEX MATCHALL "\n  kt40551 [^ \n]+" listed "${help}")
# A command with several forms of its usage has a line for each.
set(names "")
foreach(line IN LISTS listed)
    string(REGEX REPLACE "^\n  kt40551 " "" name "${line}")
    list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
foreach(name IN LISTS names)
    run_tool(text help ${name})
    # "Usage: kt40551 USAGE", a line "       kt40551 USAGE" for each further form, a blank line,
    # then the summary's lines, each indented.
    string(REGEX MATCH "^Usage: kt40551 ([^\n]*)\n((       kt40551 [^\n]*\n)*)\n(.*)$" _ "${text}")
    set(first "${CMAKE_MATCH_1}")
    set(more "${CMAKE_MATCH_2}")
    set(rest "${CMAKE_MATCH_4}")
    roff(usage "${first}")
    roff(more "${more}")
    string(REGEX REPLACE "       kt40551 ([^\n]*)\n" "\n.TQ\n.B kt40551 \\1" more "${more}")
    string(APPEND usage "${more}")
    string(REGEX REPLACE "(^|\n)  " "\\1" body "${rest}")
    string(STRIP "${body}" body)
    # The first line is the command's line in the list; here it opens a paragraph of its own.
    string(FIND "${body}" "\n" end)
    if(end EQUAL -1)
        sentence(summary "${body}")
        set(details "")
    else()
        string(SUBSTRING "${body}" 0 ${end} summary)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${body}" ${end} -1 details)
        sentence(summary "${summary}")
        sentence(details "${details}")
        roff(details "${details}")
        set(details "\n.br\n${details}")
    endif()
    roff(summary "${summary}")
    string(APPEND commands ".TP\n.B kt40551 ${usage}\n${summary}${details}\n")
endforeach()
if(commands STREQUAL "")
    message(FATAL_ERROR "'kt40551 help' listed no commands")
endif()

file(WRITE ${OUTPUT} ".TH KT40551 1 \"\" \"${version}\" \"User Commands\"
.SH NAME
kt40551 \\- ${title}
.SH SYNOPSIS
.B kt40551
.I COMMAND
.RI [ ARGUMENTS ]
.SH DESCRIPTION
.B kt40551
checks, compiles and exchanges the projects of the configurator
.BR Veltrano_MQTT (1)
without a window. A project is a folder that holds the documents
.IR ParGen.xml ,
.I MQTT_Set_Topic.xml
and
.IR ModbusTCPM_SetAccess.xml ;
its configuration image goes to its
.I bin
folder.
.SH COMMANDS
${commands}.SH EXIT STATUS
${exit_codes}
.SH SEE ALSO
.BR Veltrano_MQTT (1)
")
