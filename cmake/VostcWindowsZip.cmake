# The Windows zip: the tools, the base launcher, the licence and the
# documents, laid out as the Debian package lays out its tree, so that
# vostc-make.exe finds the launcher it copies relative to its own file
# (bin\ beside libexec\vostc\windows-x86_64\). `cpack` in the Windows build
# directory makes it: vostc-VERSION-windows-x86_64.zip.
install(TARGETS vostc-make vostc-relocate RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs
        FILES_MATCHING PATTERN "*.md")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/manifest/examples/ DESTINATION docs/examples)

set(CPACK_PACKAGE_NAME vostc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME vostc-${PROJECT_VERSION}-${VOSTC_HOST_TARGET})
include(CPack)
