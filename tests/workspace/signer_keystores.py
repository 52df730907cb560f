#!/usr/bin/env python3
"""Signs client packages with sign_package (under Wine for the Windows build:
EMULATOR is tests/support/wine-run there, "" for the Linux build) under a
table of keystores that keytool makes here, and checks every signed package
with the machine's apksigner: it verifies with the expected schemes (v1 only
where the package installs before Android 7.0) and the keystore's
certificate. For RSA keys (whose signatures are deterministic) apksigner
signs the same aligned input too, and the two packages must be equal byte for
byte, and so must the package signed where it lies (only its end
rewritten, as the signing job signs a build output). A wrong password, or a keystore of several keys without an alias, is a
failure that writes nothing.

usage: signer_keystores.py EMULATOR SIGN_PACKAGE WORK_DIR APK...
"""
import hashlib
import os
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

STORE_PASSWORD = "store-pass-1"
KEY_PASSWORD = "key-pass-2"
DNAME = "CN=Signer Test,OU=Dev,O=MyOrg,C=CN"

# name, keytool options per key (alias, options), the alias to sign with,
# whether the key has a password of its own, deterministic signatures.
KEYSTORES = [
    ("pkcs12-rsa2048", [("myapp", ["-keyalg", "RSA", "-keysize", "2048"])], "", False, True),
    ("pkcs12-rsa3072", [("myapp", ["-keyalg", "RSA", "-keysize", "3072"])], "", False, True),
    ("pkcs12-rsa4096", [("myapp", ["-keyalg", "RSA", "-keysize", "4096"])], "", False, True),
    ("pkcs12-ec-p256", [("myapp", ["-keyalg", "EC", "-groupname", "secp256r1"])], "", False, False),
    ("pkcs12-legacy", [("myapp", ["-keyalg", "RSA", "-keysize", "2048", "-J-Dkeystore.pkcs12.legacy"])], "", False, True),
    ("jks-own-key-password", [("myapp", ["-keyalg", "RSA", "-keysize", "2048", "-storetype", "JKS"])], "", True, True),
    ("jks-ec-p256", [("myapp", ["-keyalg", "EC", "-groupname", "secp256r1", "-storetype", "JKS"])], "", True, False),
    ("pkcs12-several-keys", [("first", ["-keyalg", "RSA", "-keysize", "2048"]),
                             ("Release", ["-keyalg", "RSA", "-keysize", "2048"]),
                             ("third", ["-keyalg", "EC", "-groupname", "secp256r1"])], "release", False, True),
]


def keytool(*arguments):
    run = subprocess.run(["keytool", *arguments], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"keytool {' '.join(arguments)} failed:\n{run.stdout}{run.stderr}")
    return run


def make_keystore(work, name, keys, own_key_password):
    path = work / f"{name}.keystore"
    for alias, options in keys:
        store_type = [] if "-storetype" in options else ["-storetype", "PKCS12"]
        keytool("-genkeypair", "-alias", alias, "-validity", "3650", "-keystore", str(path),
                "-storepass", STORE_PASSWORD, "-keypass", KEY_PASSWORD if own_key_password else STORE_PASSWORD,
                "-dname", DNAME, "-noprompt", *store_type, *options)
    return path


def certificate_digest(keystore, alias, store_type):
    run = subprocess.run(["keytool", "-exportcert", "-alias", alias, "-keystore", str(keystore),
                          "-storepass", STORE_PASSWORD, *store_type], capture_output=True)
    if run.returncode != 0:
        raise RuntimeError(f"keytool -exportcert failed: {run.stderr!r}")
    return hashlib.sha256(run.stdout).hexdigest()


def environment(key_password):
    env = dict(os.environ)
    env["PENDROK_KEYSTORE_PASSWORD"] = STORE_PASSWORD
    env["PENDROK_KEY_PASSWORD"] = key_password
    return env


def sign(emulator, tool, keystore, apk, output, alias, key_password, aligned=None, in_place=False, extra=()):
    command = ([emulator] if emulator else []) + [tool, *extra]
    if in_place:
        command.append("--in-place")
    if alias:
        command += ["--alias", alias]
    if aligned:
        command += ["--aligned-copy", str(aligned)]
    command += [str(keystore), str(apk), str(output)]
    return subprocess.run(command, capture_output=True, text=True, env=environment(key_password))


def check_with_apksigner(signed, expected_digest, expects_v1):
    run = subprocess.run(["apksigner", "verify", "--verbose", "--print-certs", str(signed)],
                         capture_output=True, text=True)
    problems = []
    if run.returncode != 0:
        return [f"apksigner verify fails:\n{run.stdout}{run.stderr}"]
    lines = run.stdout.splitlines()
    for scheme, wanted in (("v1", expects_v1), ("v2", True), ("v3", True)):
        line = next((l for l in lines if l.startswith(f"Verified using {scheme} scheme")), "")
        if line.endswith(": true") != wanted:
            problems.append(f"apksigner: {line or scheme + ' not reported'} (expected {wanted})")
    digests = [l.split(": ")[1] for l in lines if "certificate SHA-256 digest" in l]
    if digests != [expected_digest]:
        problems.append(f"apksigner names the certificates {digests}, expected {expected_digest}")
    return problems


def check_known_digests(emulator, tool, keystore, apk, signed, work, key_password, expects_v1):
    """A batch's later variants take the v1 digests of the client's entries
    from the first: the same package as one signed alone; a wrong digest
    among them is caught by the verification, never signed and passed."""
    problems = []
    again = work / f"known-digests-{apk.stem}.apk"
    run = sign(emulator, tool, keystore, apk, again, "", key_password, in_place=True, extra=["--known-digests"])
    if run.returncode != 0:
        problems.append(f"signing with known digests failed ({run.returncode}): {run.stdout}{run.stderr}")
    elif again.read_bytes() != signed.read_bytes():
        problems.append("the package signed with known digests differs from the one signed alone")
    stale = work / f"stale-digest-{apk.stem}.apk"
    run = sign(emulator, tool, keystore, apk, stale, "", key_password,
               extra=["--stale-digest", "AndroidManifest.xml"])
    if expects_v1 and (run.returncode != 1 or "v1 签名校验失败" not in run.stdout):
        problems.append(f"a wrong known digest: expected the v1 verification to fail, got {run.returncode}: "
                        f"{run.stdout.strip()}")
    if not expects_v1 and run.returncode != 0:
        problems.append(f"without v1 the known digests are not used, yet signing failed: {run.stdout.strip()}")
    return problems


def main(emulator, tool, work, *apks):
    work = Path(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failures = []
    for name, keys, alias, own_key_password, deterministic in KEYSTORES:
        keystore = make_keystore(work, name, keys, own_key_password)
        key_password = KEY_PASSWORD if own_key_password else STORE_PASSWORD
        signing_alias = alias or keys[0][0]
        store_type = ["-storetype", "JKS"] if "JKS" in keys[0][1] else []
        digest = certificate_digest(keystore, signing_alias, store_type)
        for apk in map(Path, apks):
            case = f"{name}, {apk.name}"
            signed = work / f"{name}-{apk.stem}.apk"
            aligned = work / f"{name}-{apk.stem}.aligned.apk"
            run = sign(emulator, tool, keystore, apk, signed, alias, key_password, aligned)
            if run.returncode != 0:
                failures.append(f"{case}: sign_package failed ({run.returncode}): {run.stdout}{run.stderr}")
                continue
            expects_v1 = "v1" in run.stdout.split()
            failures += [f"{case}: {p}" for p in check_with_apksigner(signed, digest, expects_v1)]
            with zipfile.ZipFile(signed) as archive:
                if archive.testzip() is not None:
                    failures.append(f"{case}: an entry's checksum is wrong")
            if deterministic:
                reference = work / f"{name}-{apk.stem}.apksigner.apk"
                command = ["apksigner", "sign", "--ks", str(keystore), "--ks-pass", "env:PENDROK_KEYSTORE_PASSWORD",
                           "--key-pass", "env:PENDROK_KEY_PASSWORD", "--v4-signing-enabled", "false",
                           "--out", str(reference)]
                if alias:
                    command += ["--ks-key-alias", alias]
                command.append(str(aligned))
                ref = subprocess.run(command, capture_output=True, text=True, env=environment(key_password))
                if ref.returncode != 0:
                    failures.append(f"{case}: apksigner sign failed: {ref.stdout}{ref.stderr}")
                elif reference.read_bytes() != signed.read_bytes():
                    failures.append(f"{case}: the package differs from apksigner's signature of the same input")
                # Signed where it lies (only its end rewritten): the same bytes again.
                in_place = work / f"{name}-{apk.stem}.in-place.apk"
                run = sign(emulator, tool, keystore, apk, in_place, alias, key_password, in_place=True)
                if run.returncode != 0:
                    failures.append(f"{case}: signing in place failed ({run.returncode}): {run.stdout}{run.stderr}")
                elif in_place.read_bytes() != signed.read_bytes():
                    failures.append(f"{case}: the package signed in place differs from the signed copy")
            if name == KEYSTORES[0][0]:
                failures += [f"{case}: {p}" for p in check_known_digests(emulator, tool, keystore, apk, signed,
                                                                         work, key_password, expects_v1)]
        if alias:
            # Several keys and no alias: which one is not guessed.
            output = work / f"{name}-no-alias.apk"
            run = sign(emulator, tool, keystore, apks[0], output, "", key_password)
            if run.returncode != 1 or "多个密钥" not in run.stdout or output.exists():
                failures.append(f"{name} without an alias: expected a failure naming the several keys, "
                                f"got {run.returncode}: {run.stdout}")

    # Wrong passwords: a clear failure, nothing written.
    for name, store, key, expected in (("pkcs12-rsa2048", "wrong", "wrong", "签名文件密码错误"),
                                       ("jks-own-key-password", STORE_PASSWORD, "wrong", "密钥密码错误"),
                                       ("jks-own-key-password", "wrong", KEY_PASSWORD, "签名文件密码错误")):
        output = work / f"{name}-wrong-password.apk"
        env = environment(key)
        env["PENDROK_KEYSTORE_PASSWORD"] = store
        command = ([emulator] if emulator else []) + [tool, str(work / f"{name}.keystore"), apks[0], str(output)]
        run = subprocess.run(command, capture_output=True, text=True, env=env)
        leftovers = [p.name for p in work.iterdir() if p.name.startswith(output.name)]
        if run.returncode != 1 or expected not in run.stdout or leftovers:
            failures.append(f"{name} with a wrong password: expected {expected!r} and no file, got "
                            f"{run.returncode}: {run.stdout.strip()} {leftovers}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) < 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
