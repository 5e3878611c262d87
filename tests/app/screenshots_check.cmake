# The screenshot tour saved a non-empty picture of each of the four views
# and of the message a faulty query brings.
#   cmake -DDIR=... -P screenshots_check.cmake
foreach(name opening search results document error)
  set(file ${DIR}/${name}.png)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "missing ${file}")
  endif()
  file(SIZE ${file} size)
  if(size LESS 1000)
    message(FATAL_ERROR "${file} is too small to be a picture of the view (${size} bytes)")
  endif()
endforeach()
