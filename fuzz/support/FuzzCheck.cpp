/*
 * Holds the process's one mismatch handler, a plain pointer with no locking, through which
 * reportMismatch passes every failure; setting null brings back the aborting default.
 */
#include "fuzz/support/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace pendrok::fuzz {

namespace {

void abortWithMessage(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

MismatchHandler currentHandler = &abortWithMessage;

}  // namespace

void setMismatchHandler(MismatchHandler handler) {
  currentHandler = handler ? handler : &abortWithMessage;
}

void reportMismatch(const std::string& what) { currentHandler(what); }

}  // namespace pendrok::fuzz
