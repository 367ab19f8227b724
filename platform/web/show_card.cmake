# What the page's title screen shows before the program has loaded, from the native
# program's own headless run: show.json (the name, the length, the parts, the sizes
# the loading progress counts against, the source's address) and still.png (a frame of
# the spinning logo, halfway through its second phase).
#   cmake -DBIN=quillon -DDATA=dir -DSITE=dir -DSOURCE_URL=url -P show_card.cmake
set(work ${SITE}/.show-card)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${BIN} --headless --nosound --stats --data ${DATA} WORKING_DIRECTORY ${work}
                OUTPUT_QUIET ERROR_VARIABLE stats RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the native show failed (${status}): ${stats}")
endif()
string(REGEX MATCH "cue +5 after frame +([0-9]+)" _ "${stats}")
set(from ${CMAKE_MATCH_1})
string(REGEX MATCH "cue +6 after frame +([0-9]+)" _ "${stats}")
set(to ${CMAKE_MATCH_1})
if(NOT from OR NOT to)
  message(FATAL_ERROR "the native show's statistics name no cues 5 and 6: ${stats}")
endif()
math(EXPR still "(${from} + ${to}) / 2")
# Every presented frame is a row's frames; their sum at 70 a second is the length.
string(REGEX MATCHALL "\n  [a-z-]+ +[0-9]+ +[0-9.]+ +[0-9.]+" rows "${stats}")
set(frames 0)
foreach(row ${rows})
  string(REGEX MATCH "[a-z-]+ +([0-9]+)" _ "${row}")
  math(EXPR frames "${frames} + ${CMAKE_MATCH_1}")
endforeach()
math(EXPR seconds "(${frames} + 35) / 70")

execute_process(COMMAND ${BIN} --headless --nosound --data ${DATA} --shots ${still} --out ${work}
                WORKING_DIRECTORY ${work} OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE status)
string(LENGTH "000000${still}" n)
math(EXPR n "${n} - 6")
string(SUBSTRING "000000${still}" ${n} 6 padded)
if(NOT status EQUAL 0 OR NOT EXISTS ${work}/shot-${padded}.png)
  message(FATAL_ERROR "the native program made no still (${status}): ${error}")
endif()

execute_process(COMMAND ${BIN} --part list OUTPUT_VARIABLE list RESULT_VARIABLE status)
string(REPLACE "\"" "\\\"" list "${list}")
string(REGEX REPLACE "\n$" "" list "${list}")
string(REPLACE "\n" ";" lines "${list}")
set(parts "")
foreach(line ${lines})
  string(REGEX MATCH "^([a-z0-9]+) +(.*)$" _ "${line}")
  if(parts)
    string(APPEND parts ",\n")
  endif()
  string(APPEND parts "    { \"name\": \"${CMAKE_MATCH_1}\", \"about\": \"${CMAKE_MATCH_2}\" }")
endforeach()
file(SIZE ${SITE}/quillon.wasm wasm_bytes)
file(SIZE ${SITE}/quillon.data data_bytes)
file(WRITE ${work}/show.json "{
  \"name\": \"Quillon\",
  \"seconds\": ${seconds},
  \"source\": \"${SOURCE_URL}\",
  \"bytes\": { \"quillon.wasm\": ${wasm_bytes}, \"quillon.data\": ${data_bytes} },
  \"parts\": [
${parts}
  ]
}
")
file(RENAME ${work}/shot-${padded}.png ${SITE}/still.png)
file(RENAME ${work}/show.json ${SITE}/show.json)
file(REMOVE_RECURSE ${work})
