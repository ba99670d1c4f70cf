# Writes the copyright file: the head (copyright.in, already configured) and,
# after it, each font licence of the list file under the name it is kept as.
# cmake -DHEAD=... -DLIST=... -DOUT=... -P copyright.cmake
# The list file has one licence a line: its name, a tab, its file.
file(READ ${HEAD} text)
file(STRINGS ${LIST} entries)
foreach(entry ${entries})
  string(REPLACE "\t" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ ${path} licence)
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  # "Teko-OFL.txt" holds the licence of the font Teko.
  string(REGEX REPLACE "[-.].*" "" font "${name}")
  set(title "${font} (${name})")
  string(LENGTH "${title}" n)
  string(REPEAT "-" ${n} rule)
  string(APPEND text "\n${title}\n${rule}\n\n${licence}\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
