#!/usr/bin/env python3
"""Authority road: `pendrok-cli rebrand` of a new package on a large client
whose code names its search provider's authority.

The client is made here, at benchmark time, in the style of
make_large_client.py: the sample client's project (beside its package) with
CLASSES smali classes in four dex files, RESOURCES strings and a third as many
pictures, an asset of ASSET_MB of random bytes, a search activity whose
res/xml/searchable.xml names the search provider's authority, that provider,
and a class in the third dex file whose code loads the authority
(const-string). Its resources have no attribute, as an app's may not: aapt2
packs it, and aapt cannot rebuild its unpack. About 11 MB with the defaults.

Each run starts from a fresh copy of the package and a fresh program
directory (pendrok-cli and the two launcher jars, no keystore), so each run
makes its keystore and signs. Every run must take the road that edits the
package in place (apktool decoding and assembling code only, no resource
packer), move the code's string and pass the check. The figure is the
median wall time; prints a row of the benchmark table and exits non-zero on
a miss.

usage: authority_road.py BIN_DIR SAMPLE_APK APKTOOL_DATA_HOME [RUNS [GOAL [CLASSES [RESOURCES [ASSET_MB]]]]]
"""
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from make_large_client import add_classes, add_resources

PACKAGE = "com.sample.longcheng"
AUTHORITY = f"{PACKAGE}.search"
NEW_PACKAGE = "com.example.rebranded"
IN_PLACE_LINE = "直接修改安装包的清单、资源表和文件，代码由apktool单独重建（未解码资源）"

SEARCH_CLASSES = f""".class public Lcom/sample/longcheng/search/SearchSuggestions;
.super Ljava/lang/Object;


# direct methods
.method public static authority()Ljava/lang/String;
    .registers 1

    const-string v0, "{AUTHORITY}"

    return-object v0
.end method

.method public static suggestions()Ljava/lang/String;
    .registers 1

    const-string v0, "content://{AUTHORITY}/suggestions"

    return-object v0
.end method
"""

SEARCHABLE = f"""<?xml version="1.0" encoding="utf-8"?>
<searchable xmlns:android="http://schemas.android.com/apk/res/android"
    android:label="@string/app_name"
    android:searchSuggestAuthority="{AUTHORITY}"/>
"""

SEARCH_COMPONENTS = f"""        <activity android:name="{PACKAGE}.SearchActivity" android:exported="true">
            <intent-filter>
                <action android:name="android.intent.action.SEARCH"/>
            </intent-filter>
            <meta-data android:name="android.app.searchable" android:resource="@xml/searchable"/>
        </activity>
        <provider android:name="{PACKAGE}.search.SuggestionProvider" android:authorities="{AUTHORITY}" android:exported="true"/>
    </application>"""


def make_client(sample_apk, client_apk, apktool_jar, data_home, classes, resources, asset_mb):
    project = client_apk.with_suffix("")
    shutil.copytree(sample_apk.with_suffix(""), project, ignore=shutil.ignore_patterns("build", "dist"))
    add_classes(project, classes, -(-classes // 4))
    search = project / "smali_classes3" / "com" / "sample" / "longcheng" / "search"
    search.mkdir(parents=True, exist_ok=True)
    (search / "SearchSuggestions.smali").write_text(SEARCH_CLASSES, encoding="utf-8")
    manifest = project / "AndroidManifest.xml"
    manifest.write_text(manifest.read_text(encoding="utf-8").replace("    </application>", SEARCH_COMPONENTS),
                        encoding="utf-8")
    (project / "res" / "xml").mkdir(parents=True, exist_ok=True)
    (project / "res" / "xml" / "searchable.xml").write_text(SEARCHABLE, encoding="utf-8")
    # No attribute: the table's first type is not one.
    (project / "res" / "values" / "attrs.xml").unlink(missing_ok=True)
    add_resources(project, resources, asset_mb)
    subprocess.run(["java", "-jar", str(apktool_jar), "b", str(project), "-o", str(client_apk), "--use-aapt2"],
                   check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, XDG_DATA_HOME=str(data_home)))
    shutil.rmtree(project)
    return client_apk.stat().st_size / 1e6


def main():
    bin_dir, sample_apk, data_home = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    goal = float(sys.argv[5]) if len(sys.argv) > 5 else 3.0
    classes = int(sys.argv[6]) if len(sys.argv) > 6 else 20000
    resources = int(sys.argv[7]) if len(sys.argv) > 7 else 3000
    asset_mb = int(sys.argv[8]) if len(sys.argv) > 8 else 9
    environment = dict(os.environ, XDG_DATA_HOME=str(data_home), LC_ALL="C.UTF-8", PENDROK_KEYSTORE_PASSWORD="brelun")
    times = []
    with tempfile.TemporaryDirectory(prefix="pendrok-authority-road-") as scratch:
        scratch = pathlib.Path(scratch)
        megabytes = make_client(sample_apk, scratch / "authority-client.apk", bin_dir / "apktool.jar", data_home,
                                classes, resources, asset_mb)
        for run in range(runs):
            work = scratch / f"run-{run}"
            program = work / "program"
            program.mkdir(parents=True)
            for tool in ("pendrok-cli", "apktool.jar", "apksigner.jar"):
                shutil.copy2(bin_dir / tool, program / tool)
            client = work / "client.apk"
            shutil.copy2(scratch / "authority-client.apk", client)
            (work / "changes.ini").write_text(f"[rebrand]\npackageName={NEW_PACKAGE}\n", encoding="utf-8")
            os.sync()
            start = time.perf_counter()
            result = subprocess.run([str(program / "pendrok-cli"), "rebrand", str(client), str(work / "changes.ini")],
                                    env=environment, capture_output=True)
            seconds = time.perf_counter() - start
            out = result.stdout.decode(errors="replace")
            if result.returncode != 0:
                sys.exit(f"authority_road: rebrand failed after {seconds:.1f} s:\n{out}{result.stderr.decode(errors='replace')}")
            for wanted in (IN_PLACE_LINE, "代码字符串 1", "检查通过"):
                if wanted not in out:
                    sys.exit(f"authority_road: no '{wanted}' in the log:\n{out}")
            for unwanted in ("无法直接修改安装包", "Building resources"):
                if unwanted in out:
                    sys.exit(f"authority_road: '{unwanted}' in the log:\n{out}")
            if not (work / "client/dist/new_client.apk").is_file():
                sys.exit("authority_road: no signed package")
            times.append(seconds)
            print(f"authority_road: run {run + 1}: {seconds:.2f} s", file=sys.stderr, flush=True)
            shutil.rmtree(work)
    median = statistics.median(times)
    verdict = "pass" if median <= goal else "fail"
    print(f"a new package on a client whose code names its authority ({megabytes:.0f} MB: {classes} classes in four "
          f"dex files, the authority loaded in the third), pendrok-cli rebrand in place, median of {runs} "
          f"({min(times):.2f}-{max(times):.2f} s) | in place, <= {goal:.1f} s | {median:.2f} s | {verdict}", flush=True)
    return 0 if verdict == "pass" else 1


if __name__ == "__main__":
    sys.exit(main())
