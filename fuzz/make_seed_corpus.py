#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

The seeds start the fuzzers from inputs that reach deep: the sample client's
own files (its unpacked-project form in a build tree, made by the target
sample_client_apk) and small hand-made cases. Pieces of an input are separated
by the line "#PART#" (fuzz/support/FuzzInput.h); a piece that starts with '!'
is a missing file.

usage: make_seed_corpus.py SAMPLE_PROJECT_DIR [FIXTURES_DIR]
  (e.g. build/default/tests/fixtures/sample-client build/default/tests/fixtures;
  the packages of FIXTURES_DIR give the compiled XML and resource table seeds)
"""
import io
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zipfile

SEPARATOR = b"\n#PART#\n"
CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def joined(*pieces):
    return SEPARATOR.join(p if isinstance(p, bytes) else p.encode("utf-8", "surrogatepass") for p in pieces)


def write(target, name, data):
    directory = CORPUS / target
    directory.mkdir(parents=True, exist_ok=True)
    (directory / name).write_bytes(data)


def package(entries, comment):
    """A small zip archive: (name, bytes, deflated) per entry, fixed times."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data, deflated in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED if deflated else zipfile.ZIP_STORED
            archive.writestr(info, data)
        archive.comment = comment
    return out.getvalue()


def keystore(options, store_password="brelun", key_password="brelun"):
    """A small keystore keytool makes (EC keys keep the seeds short)."""
    with tempfile.TemporaryDirectory() as directory:
        path = pathlib.Path(directory) / "seed.keystore"
        subprocess.run(["keytool", "-genkeypair", "-alias", "myapp", "-validity", "3650", "-keystore", str(path),
                        "-storepass", store_password, "-keypass", key_password, "-dname", "CN=Seed", "-noprompt",
                        *options], check=True, capture_output=True)
        return path.read_bytes()


def main():
    project = pathlib.Path(sys.argv[1])
    read = lambda relative: (project / relative).read_bytes()
    strings = read("res/values/strings.xml")
    manifest = read("AndroidManifest.xml")
    description = read("apktool.yml")
    version = read("assets/version.dat")
    ini = read("assets/updatebase/ini/autoupdate.ini")
    myupdate = read("assets/updatebase/ini/myupdate.ini")
    constant = read("smali/com/nd/commplatform/constant/Constant.smali")
    creator = read("smali/com/lh/cn/NdlhAPICreator.smali")
    icon = read("res/drawable-xhdpi/ic_launcher.png")
    background = read("res/drawable-mdpi/myloadingbg.png")
    video = read("assets/sound/video/login.mp4")

    write("text_operations", "documented-examples", joined("x=(1) y=(2)", "y", "(", ")", "[]", "-4", "5"))
    write("text_operations", "overlap", joined("aaaa", "aa", "a", "a", "aa", "3", "0"))
    write("text_operations", "manifest", joined(manifest[:600], "package", '"', '"', "com.b.c", "2", "-1"))
    write("text_operations", "surrogates", joined("\u9f99\U0001F600\u57ce", "\U0001F600", "\u9f99", "\u57ce", "", "2147483647", "-2147483648"))

    for form in range(5):
        write("ini_profile", f"sample-{form}", joined(str(form), ini, "Android", "server1", "10.1.2.3"))
    write("ini_profile", "new-key", joined("1", myupdate, "android", "NewKey", ' "quoted" '))
    write("ini_profile", "new-section", joined("0", "; c\r\n[a]\r\nk=v", "B", "k", "v"))
    write("ini_profile", "comment-key", joined("3", ini, "Android", ";server1", "x"))

    write("line_file", "sample-738", joined(creator, "738", '    const-string v0, "sdk.other.cn"'))
    write("line_file", "short-crlf", joined("a\r\nb\r\n", "738", "x"))
    write("line_file", "lone-cr", joined("a\rb\r\n\n\xe4\xb8", "0", "\u4e2d"))

    write("decoding", "utf8", joined("0", strings, "\x05\x07\x01", "\u9f99\ud800x"))
    write("decoding", "gbk", joined("1", "\xc1\xfa\xb3\xc7 log\r\n".encode("latin-1"), "\x01\x02", "\u9f99"))
    write("decoding", "gb18030", joined("2", b"\x81\x30\x81\x30abc", "\x03", "\U0001F600"))
    write("decoding", "invalid", joined("0", b"\xf0\x90\x80\xe0\x80\xed\xa0\x80\xc0\xaf\xf4\x90", "\x01", ""))

    write("settings_reader", "sample", joined(strings, version, manifest, ini, constant, creator, icon, background, video))
    write("settings_reader", "missing", joined("!", "!", manifest[:200], "!", "!", "a\nb\"c\"", "!", "!", "!"))

    write("identity_edit", "sample", joined(strings, manifest, description, "\u9f99\u57ce\u9738\u4e1a", "\u65b0\u540d", "com.example.game"))
    write("package_alignment", "sample-files", package([("AndroidManifest.xml", manifest, True),
                                                        ("resources.arsc", strings[:61], False),
                                                        ("res/drawable-xhdpi/ic_launcher.png", icon, False),
                                                        ("lib/arm64-v8a/libgame.so", version * 3, False),
                                                        ("assets/version.dat", version, True)], b"comment"))
    write("package_alignment", "empty-and-folder", package([("a", b"1", False), ("assets/", b"", False),
                                                            ("assets/empty", b"", True)], b""))

    write("identity_edit", "ascii-name", joined(b'<resources><string name="app_name">Game</string></resources>',
                                                b'<manifest package="com.a.b"><application android:label="Game"/></manifest>',
                                                b"version: 2\r\npackageInfo:\r\n  renameManifestPackage: null\r\nversionInfo:\r\n",
                                                "Game", "Play", "com.Game.play"))


def compiled_resources(fixtures):
    """The binary manifests, a compiled res/ XML file and the resource tables of
    the packed clients."""
    seeds = {
        "binary_xml": [("sample-client.apk", "AndroidManifest.xml", "sample-manifest"),
                       ("sample-client-aapt1.apk", "AndroidManifest.xml", "aapt1-manifest"),
                       ("adaptive-client.apk", "res/mipmap-anydpi-v26/ic_launcher.xml", "adaptive-icon")],
        "resource_table": [("sample-client.apk", "resources.arsc", "sample"),
                           ("sample-client-aapt1.apk", "resources.arsc", "aapt1"),
                           ("binary-client.apk", "resources.arsc", "translated-styled-alias")],
    }
    for target, files in seeds.items():
        for apk, entry, name in files:
            with zipfile.ZipFile(fixtures / apk) as archive:
                write(target, name, archive.read(entry))


def split_set_seeds(fixtures):
    """The split set of the fixtures (make_split_set.py) as an .apks, and as
    an .xapk with an expansion file of a few bytes."""
    sets = fixtures / "split-set"
    if not (sets / "client.xapk").exists():
        print("no split set in the fixtures: the split_set seeds stay as they are")
        return
    write("split_set", "apks", (sets / "client.apks").read_bytes())
    out = io.BytesIO()
    with zipfile.ZipFile(sets / "client.xapk") as source, zipfile.ZipFile(out, "w") as xapk:
        for info in source.infolist():
            data = b"obb" if info.filename.endswith(".obb") else source.read(info.filename)
            xapk.writestr(info, data)
    write("split_set", "xapk-with-expansion", out.getvalue())


def keystore_seeds():
    if not shutil.which("keytool"):
        print("keytool is not installed: the keystore_reader seeds stay as they are")
        return
    ec = ["-keyalg", "EC", "-groupname", "secp256r1"]
    write("keystore_reader", "pkcs12-ec", keystore(["-storetype", "PKCS12", *ec]))
    write("keystore_reader", "pkcs12-legacy-ec", keystore(["-storetype", "PKCS12", *ec, "-J-Dkeystore.pkcs12.legacy"]))
    write("keystore_reader", "jks-ec", keystore(["-storetype", "JKS", *ec]))
    write("keystore_reader", "pkcs12-rsa", keystore(["-storetype", "PKCS12", "-keyalg", "RSA", "-keysize", "1024"]))


if __name__ == "__main__":
    main()
    if len(sys.argv) > 2:
        compiled_resources(pathlib.Path(sys.argv[2]))
        split_set_seeds(pathlib.Path(sys.argv[2]))
    keystore_seeds()
