# Copies resources/ into the program folder, keeping files newer in the destination
# only when the source has not changed (copy_if_different semantics per file).
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f IN LISTS files)
    get_filename_component(dir ${DST}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SRC}/${f} ${DST}/${f})
endforeach()
file(MAKE_DIRECTORY ${DST}/plugins ${DST}/log ${DST}/Data)
