# Copies the memory server (its sources, package files and installed packages) to
# DESTINATION, replacing what an earlier build left there.
if(NOT EXISTS ${SOURCE}/node_modules/@modelcontextprotocol/sdk/package.json)
  message(FATAL_ERROR "${SOURCE}/node_modules is missing or incomplete: run scripts/setup.sh (it runs npm ci there)")
endif()
file(REMOVE_RECURSE ${DESTINATION})
file(MAKE_DIRECTORY ${DESTINATION})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json ${SOURCE}/src ${SOURCE}/node_modules DESTINATION ${DESTINATION})
