# What the program's build and the fuzz build share to add the program's folders.
get_filename_component(CHRONEL_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# chronel_add_subfolders([<name>...])
# Adds the sub-folders that hold a CMakeLists.txt: every one, or only those named.
function(chronel_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child IN LISTS children)
        get_filename_component(name ${child} NAME)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND (NOT ARGN OR name IN_LIST ARGN))
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
