// What a resource folder's name says (drawable-hdpi-v4, mipmap-xxhdpi, ...),
// for the index of a project's res/ and for the files a package's resource
// table names, which apktool lays out in folders of the same names.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// Dots per inch of a folder's density qualifier: ldpi 120, mdpi 160, tvdpi
// 213, hdpi 240, xhdpi 320, xxhdpi 480, xxxhdpi 640, "<n>dpi" n; nodpi and
// anydpi 0; a folder without one counts as mdpi (160).
int folderDensity(TextView folder);

// The configuration a folder name stands for, with the "-v4" that a density
// qualifier implies dropped: drawable-hdpi-v4 and drawable-hdpi are one.
Text folderConfiguration(TextView folder);

// Whether a file of that extension (from the name's first dot: ".png",
// ".9.png") is a bitmap picture: png, jpg, jpeg, gif, webp, bmp.
bool isPictureExtension(TextView extension);

}  // namespace pendrok
