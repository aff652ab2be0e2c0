# The Windows package: a zip with the program, the README and the licence.
install(TARGETS tapefront RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tapefront)
set(CPACK_SYSTEM_NAME windows-x86_64)
include(CPack)
