# Joins a page's ES modules into its one HTML file at build time, so the program serves a single
# page and the modules stay files that another page (or node's test runner) imports as they are.
#   cmake -DTEMPLATE=<page.html> -DMODULE_DIR=<dir> -DMODULES=<a.mjs,b.mjs,...> -DOUTPUT=<out.html>
#         -P join_page_modules.cmake
# MODULES lists every module once, each after those it imports. Each module becomes a function
# scope whose exports are kept as module_<name>; its imports, named imports from "./<name>.mjs"
# only, read them from there. The template's line "/* @PAGE_MODULES@ */" is replaced by the
# modules; what follows it calls into them.
cmake_minimum_required(VERSION 3.21)
string(REPLACE "," ";" modules "${MODULES}")
set(joined "")
set(defined "")
foreach(file IN LISTS modules)
    string(REGEX REPLACE "\\.mjs$" "" name "${file}")
    file(READ "${MODULE_DIR}/${file}" source)
    set(source "\n${source}")

    string(REGEX MATCHALL "\nimport [^\n;]*" imports "${source}")
    foreach(line IN LISTS imports)
        if(NOT line MATCHES "^\nimport \\{([A-Za-z0-9_, ]+)\\} from \"\\./([a-z_]+)\\.mjs\"$")
            message(FATAL_ERROR "${file}: only named imports from a sibling module are joined:${line}")
        endif()
        if(NOT CMAKE_MATCH_2 IN_LIST defined)
            message(FATAL_ERROR "${file} imports ${CMAKE_MATCH_2}.mjs, which is not listed before it")
        endif()
    endforeach()
    string(REGEX REPLACE "\nimport \\{([A-Za-z0-9_, ]+)\\} from \"\\./([a-z_]+)\\.mjs\";"
        "\nconst {\\1} = module_\\2;" source "${source}")

    string(REGEX MATCHALL "\nexport (async function|function|const|let|class) [A-Za-z0-9_]+" declarations
        "${source}")
    set(exported "")
    foreach(declaration IN LISTS declarations)
        string(REGEX REPLACE "^.* " "" exportName "${declaration}")
        list(APPEND exported "${exportName}")
    endforeach()
    string(REGEX REPLACE "\nexport " "\n" source "${source}")
    if(source MATCHES "\nexport")
        message(FATAL_ERROR "${file}: only exported declarations are joined")
    endif()
    list(JOIN exported ", " exportList)
    string(APPEND joined "// --- ${file}\nconst module_${name} = (() => {${source}\nreturn { ${exportList} };\n})();\n")
    list(APPEND defined "${name}")
endforeach()

file(READ "${TEMPLATE}" page)
string(FIND "${page}" "/* @PAGE_MODULES@ */" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no /* @PAGE_MODULES@ */ line")
endif()
string(REPLACE "/* @PAGE_MODULES@ */" "${joined}" page "${page}")
file(WRITE "${OUTPUT}.tmp" "${page}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
