# libgcrypt, the signer's cryptography (digests, ciphers, RSA and ECDSA),
# as the target Gcrypt::Gcrypt.
#
# Linux: Debian's libgcrypt20-dev, through pkg-config.
# Windows: libgcrypt-mingw-w64-dev, linked as its DLL (libgcrypt is LGPL):
# the import library by its full path (the programs are linked with -static,
# which would otherwise take the static archive), and the DLL with the one it
# needs, libgpg-error-0.dll, copied beside the programs (bin/, where the
# tests run them under Wine) and into the Windows zip
# (PENDROK_GCRYPT_RUNTIME_DLLS).
if(WIN32)
  find_library(PENDROK_GCRYPT_IMPORT_LIBRARY NAMES libgcrypt.dll.a REQUIRED)
  find_path(PENDROK_GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
  get_filename_component(gcrypt_lib_dir ${PENDROK_GCRYPT_IMPORT_LIBRARY} DIRECTORY)
  set(PENDROK_GCRYPT_RUNTIME_DLLS
    ${gcrypt_lib_dir}/../bin/libgcrypt-20.dll
    ${gcrypt_lib_dir}/../bin/libgpg-error-0.dll)
  foreach(dll ${PENDROK_GCRYPT_RUNTIME_DLLS})
    if(NOT EXISTS ${dll})
      message(FATAL_ERROR "libgcrypt for Windows: ${dll} is missing (libgcrypt-mingw-w64-dev)")
    endif()
    file(COPY ${dll} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endforeach()
  add_library(Gcrypt::Gcrypt INTERFACE IMPORTED)
  target_include_directories(Gcrypt::Gcrypt INTERFACE ${PENDROK_GCRYPT_INCLUDE_DIR})
  target_link_libraries(Gcrypt::Gcrypt INTERFACE ${PENDROK_GCRYPT_IMPORT_LIBRARY})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PENDROK_GCRYPT REQUIRED IMPORTED_TARGET libgcrypt)
  add_library(Gcrypt::Gcrypt ALIAS PkgConfig::PENDROK_GCRYPT)
endif()
