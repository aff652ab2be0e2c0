# The Windows package: a zip with the stripped program, a README of its own with the line ends
# Windows editors expect, and the licence.
install(TARGETS tapefront RUNTIME DESTINATION .)
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-readme.txt.in
               ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tapefront)
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
