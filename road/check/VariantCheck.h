// The check of a signed variant against the package it was made from, read
// from both packages directly (the binary manifest, the resource table, the
// dex files' class lists and the strings their code loads; no apktool).
// Each finding is one line of text in the operator's words, naming what it
// is about; a variant without findings is sound:
//
// - every component class (the application, activities and the targets of
//   aliases, services, receivers, providers, instrumentation, the backup
//   agent, the manage-space activity, the app component factory, the zygote
//   preload class, an activity's parent, the support library's
//   PARENT_ACTIVITY meta-data), its name resolved against its manifest's
//   package (".Main" and "Main" are relative), is the original's class, and
//   is in the variant's dex files wherever it was in the original's;
// - when the package changed (it must be the asked one, when one was asked):
//   no provider authority and no permission, permission group or tree the
//   original defines as its own (its package, or beginning with it and a
//   dot) is declared by the variant again (an authority named through a
//   string resource in none of its configurations), no use of one of those
//   permissions keeps the old name, and no authority a compiled XML
//   resource names (a sync adapter's contentAuthority, a searchable's
//   searchSuggestAuthority) that was the original's own keeps it, and no
//   string the variant's code loads as a constant (const-string) is one of
//   those authorities or permissions;
// - the application's label is the asked new name in every configuration
//   that had one (when a name was asked), configurations being the same
//   whatever size a packer wrote them in; so is every other label that held
//   the old name there (a launcher activity's), and a literal one may change
//   only by the old name within it becoming the new one (the asked name, or
//   the variant's application label);
// - every other manifest element and attribute is the original's (the
//   stamps a packer writes of its platform aside), the elements compared as
//   Android reads them: the children of an element tag by tag, each paired
//   by its name, in whatever order (aapt moves <uses-sdk> to the front), but
//   an alias still after the activity it targets;
// - after a change of the icon or the background, no configuration of it
//   shows an old picture (PictureCheck.h);
// - every stored entry is aligned (DataAlignment.h);
// - the signature verifies.
//
// The check keeps no state: checks of different variants may run at once.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "package/ZipArchive.h"
#include "platform/Text.h"
#include "road/check/VariantExpectations.h"
#include "workspace/CommandRunner.h"

namespace pendrok {

// Whether a package's signature verifies: nullopt when it does, else the
// finding. The check's one call of a verifier.
using SignatureVerifier = std::function<std::optional<Text>(const Text& package)>;

// The verification of this process (v2 and v3, and v1 where the package's
// minSdkVersion is below 24): no java.
SignatureVerifier inProcessVerifier();

// apksigner verify, run by java from the program directory with the run's
// limits and cancel.
SignatureVerifier apksignerVerifier(const Text& programDirectory, const RunControl& control = {});

// The findings of `variant` against `original`, in the order of the rules
// above; empty when the variant is sound. A package that cannot be read is a
// finding too. The original may be read where it lies in a container.
std::vector<Text> checkVariant(const Text& variant, const ZipPlace& original, const VariantExpectations& expected,
                               const SignatureVerifier& verifySignature);

}  // namespace pendrok
