# The fuzz targets' sources, shared by the libFuzzer executables (fuzz/) and
# the regression suite (tests/fuzz/), which builds them with any compiler.

# Each target: its name (the name of its corpus and regression directories)
# and its entry function (fuzz/FuzzTargets.h).
set(PENDROK_FUZZ_TARGETS
  text_operations fuzzTextOperations
  ini_profile fuzzIniProfile
  line_file fuzzLineFile
  decoding fuzzDecoding
  settings_reader fuzzSettingsReader
  identity_edit fuzzIdentityEdit
  package_alignment fuzzPackageAlignment
  binary_xml fuzzBinaryXml
  resource_table fuzzResourceTable
  keystore_reader fuzzKeystoreReader
  split_set fuzzSplitSet)

set(PENDROK_FUZZ_CORPUS_DIR ${CMAKE_CURRENT_LIST_DIR}/corpus)

# pendrok_fuzz_entries(<library>): a static library of every entry function
# and what the entries share.
function(pendrok_fuzz_entries library)
  set(dir ${PROJECT_SOURCE_DIR}/fuzz)
  add_library(${library} STATIC
    ${dir}/support/FuzzCheck.cpp
    ${dir}/support/FuzzProject.cpp
    ${dir}/support/FuzzInput.cpp
    ${dir}/support/ReferenceLines.cpp
    ${dir}/support/ReferenceText.cpp
    ${dir}/support/ReferenceUtf8.cpp
    ${dir}/support/ScratchDirectory.cpp
    ${dir}/targets/DecodingFuzz.cpp
    ${dir}/targets/IdentityEditFuzz.cpp
    ${dir}/targets/IniProfileFuzz.cpp
    ${dir}/targets/KeystoreReaderFuzz.cpp
    ${dir}/targets/LineFileFuzz.cpp
    ${dir}/targets/PackageAlignmentFuzz.cpp
    ${dir}/targets/BinaryXmlFuzz.cpp
    ${dir}/targets/ResourceTableFuzz.cpp
    ${dir}/targets/SettingsReaderFuzz.cpp
    ${dir}/targets/SplitSetFuzz.cpp
    ${dir}/targets/TextOperationsFuzz.cpp)
  target_link_libraries(${library} PUBLIC pendrok_core)
endfunction()
