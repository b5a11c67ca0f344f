# Compiling the user interface's files into the executable.
#
# quellorn_embed_assets(OUTPUT <file.cpp> DIST <folder> [FUNCTION <name>] [DEPENDS <files>...])
#   runs scripts/embed-assets.mjs over an existing folder of built files.
# quellorn_embed_ui(OUTPUT <file.cpp>)
#   the executable's own set: with QUELLORN_BUILD_UI the front end is built with npm first;
#   without it ui/dist is taken when it exists, else the small fallback page, so that the
#   C++ side builds on a machine without the front-end packages.

# Included from every folder that embeds files, so the paths are set in each of them.
set(QUELLORN_EMBED_SCRIPT ${CMAKE_SOURCE_DIR}/scripts/embed-assets.mjs)
set(QUELLORN_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(QUELLORN_FALLBACK_UI_DIR ${CMAKE_SOURCE_DIR}/src/config/fallback-ui)

find_program(QUELLORN_NODE node)
if(NOT QUELLORN_NODE)
  message(FATAL_ERROR "Node.js is needed to embed the user interface's files; run scripts/setup.sh")
endif()

function(quellorn_embed_assets)
  cmake_parse_arguments(ARG "" "OUTPUT;DIST;FUNCTION" "DEPENDS" ${ARGN})
  if(NOT ARG_FUNCTION)
    set(ARG_FUNCTION embedded_ui_assets)
  endif()
  file(GLOB_RECURSE dist_files CONFIGURE_DEPENDS ${ARG_DIST}/*)
  file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${ARG_DIST})
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${QUELLORN_NODE} ${QUELLORN_EMBED_SCRIPT} ${ARG_DIST} ${ARG_OUTPUT} --function ${ARG_FUNCTION}
    DEPENDS ${QUELLORN_EMBED_SCRIPT} ${dist_files} ${ARG_DEPENDS}
    COMMENT "Embedding ${shown}"
    VERBATIM)
endfunction()

function(quellorn_embed_ui)
  cmake_parse_arguments(ARG "" "OUTPUT" "" ${ARGN})

  if(NOT QUELLORN_BUILD_UI)
    # Looked up again at every build, so a later `npm run build` in ui/ is picked up.
    file(GLOB built_page CONFIGURE_DEPENDS ${QUELLORN_UI_DIR}/dist/index.html)
    if(built_page)
      message(STATUS "Embedding the user interface from ui/dist (QUELLORN_BUILD_UI is OFF)")
      quellorn_embed_assets(OUTPUT ${ARG_OUTPUT} DIST ${QUELLORN_UI_DIR}/dist)
    else()
      message(STATUS "Embedding the fallback page: no ui/dist and QUELLORN_BUILD_UI is OFF")
      quellorn_embed_assets(OUTPUT ${ARG_OUTPUT} DIST ${QUELLORN_FALLBACK_UI_DIR})
    endif()
    return()
  endif()

  find_program(QUELLORN_NPM npm)
  if(NOT QUELLORN_NPM)
    message(FATAL_ERROR "QUELLORN_BUILD_UI is ON but npm was not found; run scripts/setup.sh "
                        "or configure with -DQUELLORN_BUILD_UI=OFF")
  endif()
  if(NOT EXISTS ${QUELLORN_UI_DIR}/node_modules/.package-lock.json)
    message(FATAL_ERROR "QUELLORN_BUILD_UI is ON but ui/node_modules is missing; run scripts/setup.sh "
                        "(it runs npm ci) or configure with -DQUELLORN_BUILD_UI=OFF")
  endif()

  file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS ${QUELLORN_UI_DIR}/src/*)
  set(ui_inputs
      ${QUELLORN_UI_DIR}/index.html
      ${QUELLORN_UI_DIR}/package.json
      ${QUELLORN_UI_DIR}/package-lock.json
      ${QUELLORN_UI_DIR}/node_modules/.package-lock.json
      ${QUELLORN_UI_DIR}/tsconfig.json
      ${QUELLORN_UI_DIR}/vite.config.ts
      ${QUELLORN_UI_DIR}/tailwind.config.js
      ${QUELLORN_UI_DIR}/postcss.config.js)
  # The page is built against the same service origins that the security policy admits;
  # the file changes with them, so changing an origin rebuilds the page.
  set(ui_env
      QUELLORN_SERVICE_API_ORIGIN=${QUELLORN_SERVICE_API_ORIGIN}
      QUELLORN_SERVICE_WS_ORIGIN=${QUELLORN_SERVICE_WS_ORIGIN}
      QUELLORN_LANDING_ORIGIN=${QUELLORN_LANDING_ORIGIN})
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/ui-origins.txt CONTENT "${ui_env}")
  list(APPEND ui_inputs ${CMAKE_CURRENT_BINARY_DIR}/ui-origins.txt ${QUELLORN_UI_DIR}/service-bases.config.ts)
  # The build output goes to this build folder, not to ui/dist, so that two build folders
  # never write the same files at once.
  set(dist ${CMAKE_CURRENT_BINARY_DIR}/ui-dist)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E env ${ui_env} ${QUELLORN_NPM} run --silent build -- --outDir ${dist} --emptyOutDir --logLevel warn
    COMMAND ${QUELLORN_NODE} ${QUELLORN_EMBED_SCRIPT} ${dist} ${ARG_OUTPUT}
    WORKING_DIRECTORY ${QUELLORN_UI_DIR}
    DEPENDS ${QUELLORN_EMBED_SCRIPT} ${ui_sources} ${ui_inputs}
    COMMENT "Building the user interface with npm and embedding it"
    USES_TERMINAL
    VERBATIM)
endfunction()
