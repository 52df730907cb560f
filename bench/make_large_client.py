#!/usr/bin/env python3
"""A large synthetic client for the whole-road benchmark: the sample client's
project (beside its package) with thousands of smali classes, string resources
and pictures added, and an asset of random bytes, packed by apktool into
LARGE_APK. The project is kept beside the package, as the sample's is, for the
pictures the benchmark takes from it.

usage: make_large_client.py SAMPLE_APK LARGE_APK APKTOOL_JAR [CLASSES [RESOURCES [ASSET_MB]]]
"""
import os
import pathlib
import random
import shutil
import struct
import subprocess
import sys
import zlib


def png(seed):
    """A small valid 16x16 RGB picture, different per seed."""
    rows = b"".join(b"\0" + bytes((seed * 7 + x * 13 + y) & 255 for x in range(48)) for y in range(16))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def smali(name, index):
    """A class with a few fields and methods, of the kind a dexer produces."""
    return f""".class public Lbench/large/p{index // 500}/{name};
.super Ljava/lang/Object;
.source "{name}.java"

.field private count:I
.field private label:Ljava/lang/String;

.method public constructor <init>()V
    .registers 2
    invoke-direct {{p0}}, Ljava/lang/Object;-><init>()V
    const-string v0, "class {index}"
    iput-object v0, p0, Lbench/large/p{index // 500}/{name};->label:Ljava/lang/String;
    return-void
.end method

.method public step(I)I
    .registers 4
    iget v0, p0, Lbench/large/p{index // 500}/{name};->count:I
    add-int v1, v0, p1
    mul-int/lit8 v1, v1, {index % 100 + 1}
    iput v1, p0, Lbench/large/p{index // 500}/{name};->count:I
    return v1
.end method

.method public toString()Ljava/lang/String;
    .registers 2
    iget-object v0, p0, Lbench/large/p{index // 500}/{name};->label:Ljava/lang/String;
    return-object v0
.end method
"""


def add_classes(project, classes, per_dex):
    """`classes` smali classes in the project, `per_dex` to a smali directory."""
    for index in range(classes):
        directory = "smali" if index < per_dex else f"smali_classes{index // per_dex + 1}"
        target = project / directory / "bench" / "large" / f"p{index // 500}"
        target.mkdir(parents=True, exist_ok=True)
        (target / f"C{index}.smali").write_text(smali(f"C{index}", index), encoding="utf-8")


def add_resources(project, resources, asset_mb):
    """`resources` strings, a third as many pictures, and an asset of `asset_mb` MB of random bytes."""
    values = project / "res" / "values"
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<resources>"]
    lines += [f'    <string name="bench_text_{i}">文本 {i} of the large client</string>' for i in range(resources)]
    lines.append("</resources>")
    (values / "bench_strings.xml").write_text("\n".join(lines) + "\n", encoding="utf-8")
    drawables = project / "res" / "drawable-nodpi"
    drawables.mkdir(parents=True, exist_ok=True)
    for i in range(resources // 3):
        (drawables / f"bench_picture_{i}.png").write_bytes(png(i))
    random.seed(14)
    (project / "assets" / "bench_data.bin").write_bytes(random.randbytes(asset_mb * 1024 * 1024))


def main():
    sample_apk, large_apk, apktool_jar = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    classes = int(sys.argv[4]) if len(sys.argv) > 4 else 20000
    resources = int(sys.argv[5]) if len(sys.argv) > 5 else 3000
    asset_mb = int(sys.argv[6]) if len(sys.argv) > 6 else 20
    project = large_apk.with_suffix("")
    if project.exists():
        shutil.rmtree(project)
    shutil.copytree(sample_apk.with_suffix(""), project, ignore=shutil.ignore_patterns("build", "dist"))
    # Beyond one dex file's 65,536 methods: several smali directories, as large clients have.
    add_classes(project, classes, 5000)
    add_resources(project, resources, asset_mb)
    large_apk.unlink(missing_ok=True)
    # aapt2, as the sample is packed: aapt would give every density directory a -v4 suffix.
    subprocess.run(["java", "-jar", str(apktool_jar), "b", str(project), "-o", str(large_apk), "--use-aapt2"],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(project / "build", ignore_errors=True)
    print(f"{large_apk}: {large_apk.stat().st_size / 1e6:.1f} MB, {classes} classes, "
          f"{resources} strings, {resources // 3} pictures")


if __name__ == "__main__":
    sys.exit(main())
