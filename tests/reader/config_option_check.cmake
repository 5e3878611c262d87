# koru98 --config: with settings whose ConfigFile names nothing, the reader
# still runs on the configuration given (its screenshot tour saves the four
# views); a configuration that cannot be read ends it with the start-up error.
#   cmake -DKORU98=... -DVELT=... -DXVFB_RUN=... -DSOURCE_DIR=... -DOUT=... -P config_option_check.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${VELT} index --quiet --definition-file ${SOURCE_DIR}/samples/index/koru98.index
                        --documents ${SOURCE_DIR}/samples/proceedings/papers --output ${OUT}/KORU98
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "velt index: ${err}")
endif()
# The settings as the installed ones are, but with a ConfigFile that names nothing.
file(WRITE ${OUT}/settings.ini "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98]\nConfigFile=${OUT}/none.cfg\n"
     "[HIGHLIGHT]\nStart=<span class=\"koru-hit\">\nEnd=</span>\nAnchor=<a name=\"HLN%d\"></a>\n")
set(ENV{KORU98_SETTINGS} ${OUT}/settings.ini)
file(MAKE_DIRECTORY ${OUT}/runtime)
file(CHMOD ${OUT}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_RUNTIME_DIR} ${OUT}/runtime)

# Nothing to open: the start-up error, and no window.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${KORU98} --config ${OUT}/missing.cfg --screenshot-dir ${OUT}/none
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "missing.cfg" OR NOT err MATCHES "database initializing")
  message(FATAL_ERROR "koru98 --config missing.cfg gave ${rc}: ${err}")
endif()
if(EXISTS ${OUT}/none/opening.png)
  message(FATAL_ERROR "koru98 showed its views without a textbase")
endif()

# The settings alone name nothing; --config opens the sample.
unset(ENV{QT_QPA_PLATFORM})
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${KORU98} --config ${OUT}/KORU98/KORU98.cfg
                        --screenshot-dir ${OUT}/shots --screenshot-query learning
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "koru98 --config gave ${rc}: ${err}")
endif()
foreach(view opening search results document)
  if(NOT EXISTS ${OUT}/shots/${view}.png)
    message(FATAL_ERROR "koru98 --config saved no picture of the ${view} view: ${err}")
  endif()
endforeach()
