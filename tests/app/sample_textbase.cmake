# Indexes the sample proceedings for the reader's end-to-end tests and writes
# the settings file that names the textbase and a private document file.
#   cmake -DVELT=... -DSOURCE_DIR=... -DOUT=... -P sample_textbase.cmake
foreach(var VELT SOURCE_DIR OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# The papers are indexed from a copy of their own, so that a test may take
# one away for a while; a copy left short by an interrupted test is renewed.
file(REMOVE_RECURSE ${OUT}/proceedings)
file(COPY ${SOURCE_DIR}/samples/proceedings/ DESTINATION ${OUT}/proceedings)

execute_process(
  COMMAND ${VELT} index --definition-file ${SOURCE_DIR}/samples/index/koru98.index
          --documents ${OUT}/proceedings/papers --output ${OUT}/textbase --force --quiet
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "velt index failed: ${result}")
endif()

# The highlighted copy goes to a folder only this user can enter.
file(MAKE_DIRECTORY ${OUT}/private)
file(CHMOD ${OUT}/private DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${OUT}/settings.ini
  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98]\n"
  "ConfigFile=${OUT}/textbase/KORU98.cfg\n"
  "documentfile=${OUT}/private/document.html\n"
  "documentURL=file://${OUT}/private/document.html\n"
  "\n[Files]\nSpecial Tags=${OUT}/textbase/special-tags.ini\n"
  "\n[HIGHLIGHT]\nStart=<span class=\"koru-hit\" style=\"background:#ffe066\">\nEnd=</span>\n"
  "Anchor=<a name=\"HLN%d\"></a>\n")

# The same textbase with settings that have no hit markup, as an installed
# settings file may: the copy is written without marks or anchors.
file(MAKE_DIRECTORY ${OUT}/private-plain)
file(CHMOD ${OUT}/private-plain DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${OUT}/settings-plain.ini
  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98]\n"
  "ConfigFile=${OUT}/textbase/KORU98.cfg\n"
  "documentfile=${OUT}/private-plain/document.html\n"
  "documentURL=file://${OUT}/private-plain/document.html\n"
  "\n[Files]\nSpecial Tags=${OUT}/textbase/special-tags.ini\n")
