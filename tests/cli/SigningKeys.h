// Operators' keystores for the tests: keys made with keytool, and the
// certificates a keystore and a signed package hold.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliProgram.h"

namespace pendrok::cli_test {

// A key of an operator's keystore, made by keytool (the test may pass the
// passwords on keytool's command line; Pendrok never does).
struct KeyInStore {
  std::filesystem::path keystore;
  std::string storeType;  // "JKS" or "PKCS12"
  std::string alias;
  std::string distinguishedName;  // "CN=..., O=..."
  std::string storePassword;
  std::string keyPassword;  // for PKCS12 the store password
};

// Adds a new RSA key to the keystore, making the keystore when it has none;
// keytool's output when it failed, else "".
std::string addKey(const KeyInStore& key);

// The SHA-256 digest (lower-case hex) of the key's certificate as keytool
// exports it; "" when keytool failed.
std::string certificateDigest(const KeyInStore& key);

// The SHA-256 digests of the signers' certificates as
// `apksigner verify --print-certs` reports them, in its order; empty when the
// package does not verify.
std::vector<std::string> signerDigests(const CliProgram& program, const std::filesystem::path& package);

}  // namespace pendrok::cli_test
