#!/usr/bin/env python3
"""The installers, made by scripts/package.sh from finished builds and inspected as a user's
machine would see them:

- the Debian and RPM packages: file lists, control fields, dependencies, lintian, AppStream;
- the Windows Installer package: its tables;
- the installer-kind code of the program inside each package, and of the build output;
- the signatures, made with a certificate made here;
- the NSIS and MSI installs under Wine, silently, in a throw-away prefix with one persistent
  server: without a web view runtime, then install, upgrade to a newer version, uninstall;
- the Debian package installed into a throw-away root, its program started under Xvfb on a
  page served here, which asks the bridge for the installer kind;
- bad input: a missing tool, a missing build, versions a format cannot take; dist/ unchanged.

Usage: check_packages.py --linux-build DIR --sample-program FILE --windows-build DIR

The sample program is the Linux program built for a local frontend (the end-to-end flavour),
packaged here in place of the build's own `vornex`.
"""
import argparse
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "support"))
from desktop_session import FRONTEND, Board, Display, Failure, PageHandler, profile_env, serve_pages, stop  # noqa: E402

PACKAGE = ROOT / "scripts" / "package.sh"
APP_ID = "com.vornex.desktop"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
WEBVIEW2_CLIENT = r"Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
ICON_SIZES = (16, 24, 32, 48, 64, 256)
LINUX_FILES = sorted([
    "/usr/bin/vornex",
    f"/usr/share/applications/{APP_ID}.desktop",
    f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
    "/usr/share/man/man1/vornex.1.gz",
    "/usr/share/doc/vornex/copyright",
    "/usr/share/doc/vornex/changelog.gz",
] + [f"/usr/share/icons/hicolor/{s}x{s}/apps/vornex.png" for s in ICON_SIZES])


class Checks:
    """Groups of checks; a group fails at its first failed check or error, and the rest go on."""

    def __init__(self):
        self.passed, self.failed = [], []

    def group(self, name, body, *args):
        started = time.monotonic()
        print(f"-- {name}", flush=True)
        try:
            body(*args)
        except (Failure, AssertionError, subprocess.CalledProcessError, OSError) as error:
            detail = error
            if isinstance(error, subprocess.CalledProcessError):
                detail = f"{error}\n{error.stdout or ''}{error.stderr or ''}"
            print(f"-- {name}: FAILED: {detail}", flush=True)
            self.failed.append(name)
            return False
        print(f"-- {name}: passed ({time.monotonic() - started:.1f} s)", flush=True)
        self.passed.append(name)
        return True


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(*args, env=None, cwd=None, check_status=True):
    return subprocess.run([str(a) for a in args], env=env, cwd=cwd, capture_output=True, text=True,
                          check=check_status)


class Builds:
    """Build folders as package.sh reads them, made of links to the real builds' files, with a
    version of the test's choosing."""

    def __init__(self, work, linux_build, sample_program, windows_build):
        self.work = work
        self.linux_build = pathlib.Path(linux_build).resolve()
        self.sample_program = pathlib.Path(sample_program).resolve()
        self.windows_build = pathlib.Path(windows_build).resolve()
        self.version = json.loads((self.linux_build / "generated" / "app.json").read_text())["version"]
        self.marker_tool = self.linux_build / "tools" / "vornex-bundle-marker"
        # The debug build's vornex.exe without its debug sections: the same program, compressed
        # and installed in a fraction of the time.
        self.windows_program = pathlib.Path(work) / "vornex.exe"
        run("x86_64-w64-mingw32-strip", "--strip-debug", "-o", self.windows_program, self.windows_build / "vornex.exe")

    def make(self, version):
        folder = pathlib.Path(tempfile.mkdtemp(prefix=f"build-{version}-", dir=self.work))
        linux, windows = folder / "linux", folder / "windows"
        for build in (linux, windows):
            (build / "generated").mkdir(parents=True)
            (build / "generated" / "app.json").write_text(json.dumps({"version": version}))
        (linux / "vornex").symlink_to(self.sample_program)
        (linux / "tools").symlink_to(self.linux_build / "tools")
        (windows / "vornex.exe").symlink_to(self.windows_program)
        (windows / "vornex_resources").symlink_to(self.windows_build / "vornex_resources")
        return linux, windows


def package(linux, windows, out, *extra, env=None):
    return run("bash", PACKAGE, "--linux-build", linux, "--windows-build", windows, "--out", out, *extra,
               env=env, check_status=False)


def marker(tool, file):
    return run(tool, "--print", file).stdout.strip()


def lines_of(text):
    return [line for line in text.replace("\r", "").splitlines() if line.strip()]


# --- the Linux packages -------------------------------------------------------------------

def check_deb(deb, version, tool, work):
    fields = {name: run("dpkg-deb", "-f", deb, name).stdout.strip()
              for name in ("Package", "Version", "Architecture", "Depends", "Installed-Size", "Maintainer")}
    check(fields["Package"] == "vornex" and fields["Version"] == version, f"control fields {fields}")
    check(fields["Architecture"] == run("dpkg", "--print-architecture").stdout.strip(), f"architecture {fields}")
    # From the libraries the program links, with the versions dpkg records for them.
    for library in ("libc6 (>=", "libgtk-3-0 (>=", "libwebkit2gtk-4.1-0 (>="):
        check(library in fields["Depends"], f"Depends lacks {library}: {fields['Depends']}")
    check(int(fields["Installed-Size"]) > 0, f"Installed-Size {fields['Installed-Size']}")

    listing = lines_of(run("dpkg-deb", "-c", deb).stdout)
    files = sorted(line.split()[-1].lstrip(".") for line in listing if line.startswith("-"))
    check(files == LINUX_FILES, f"the package holds {files}")
    for line in listing:
        mode, owner, name = line.split()[0], line.split()[1], line.split()[-1]
        check(owner == "root/root", f"{name} is owned by {owner}")
        expected = "-rwxr-xr-x" if name.endswith("/usr/bin/vornex") else ("drwxr-xr-x" if mode[0] == "d" else "-rw-r--r--")
        check(mode == expected, f"{name} has mode {mode}")

    lintian = run("lintian", "--fail-on", "error,warning", deb, check_status=False)
    check(lintian.returncode == 0, f"lintian:\n{lintian.stdout}{lintian.stderr}")

    tree = work / "deb-tree"
    run("dpkg-deb", "-x", deb, tree)
    metainfo = tree / f"usr/share/metainfo/{APP_ID}.metainfo.xml"
    validated = run("appstreamcli", "validate", "--no-net", "--explain", metainfo, check_status=False)
    check(validated.returncode == 0, f"appstreamcli validate:\n{validated.stdout}{validated.stderr}")
    check(f'<release version="{version}"' in metainfo.read_text(), "the AppStream release is not the package version")
    check(marker(tool, tree / "usr/bin/vornex") == "DEB", "the program in the Debian package is not marked DEB")


def check_rpm(rpm, version, tool, work):
    info = run("rpm", "-qp", "--qf", "%{NAME}|%{VERSION}|%{RELEASE}|%{ARCH}", rpm).stdout
    check(info == f"vornex|{version}|1|x86_64", f"rpm header {info}")
    files = sorted(run("rpm", "-qp", "--qf", "[%{FILEMODES:perms} %{FILENAMES}\n]", rpm).stdout.splitlines())
    regular = sorted(line.split()[1] for line in files if line.startswith("-"))
    check(regular == LINUX_FILES, f"the RPM holds {regular}, unlike the Debian package")
    requires = run("rpm", "-qp", "--requires", rpm).stdout
    for library in ("libgtk-3.so.0()(64bit)", "libwebkit2gtk-4.1.so.0()(64bit)"):
        check(library in requires, f"the RPM does not require {library}: {requires}")
    tree = work / "rpm-tree"
    tree.mkdir()
    with open(rpm, "rb") as package_file:
        archive = subprocess.run(["rpm2archive", "-"], stdin=package_file, capture_output=True, check=True).stdout
    subprocess.run(["tar", "-xz", "-C", str(tree)], input=archive, check=True)
    check(marker(tool, tree / "usr/bin/vornex") == "RPM", "the program in the RPM is not marked RPM")


# --- the Windows packages -----------------------------------------------------------------

def msi_table(msi, table):
    """Rows of one table as dicts (msiinfo export: names, types, key line, then rows)."""
    rows = lines_of(run("msiinfo", "export", msi, table).stdout)
    names = rows[0].split("\t")
    return [dict(zip(names, row.split("\t"))) for row in rows[3:]]


def check_msi(msi, version, tool, work):
    tables = set(lines_of(run("msiinfo", "tables", msi).stdout))
    for table in ("File", "Shortcut", "Upgrade", "Component", "Directory", "Icon"):
        check(table in tables, f"the MSI has no {table} table")
    properties = {row["Property"]: row["Value"] for row in msi_table(msi, "Property")}
    check(properties["ProductVersion"] == version, f"ProductVersion {properties['ProductVersion']}")
    check(properties["ProductName"] == "Vornex" and properties["Manufacturer"] == "Vornex", f"properties {properties}")
    check(properties["UpgradeCode"].upper() == "{7444BAF6-5CD2-45CD-BABF-4D24CDE01E17}",
          f"the upgrade code changed: {properties['UpgradeCode']}")
    check(properties.get("ALLUSERS") == "1", "not a per-machine package")
    files = msi_table(msi, "File")
    check([f["FileName"] for f in files] == ["vornex.exe"], f"files {files}")
    shortcuts = msi_table(msi, "Shortcut")
    check(len(shortcuts) == 1 and shortcuts[0]["Directory_"] == "ProgramMenuFolder"
          and shortcuts[0]["Target"] == "[INSTALLDIR]vornex.exe", f"shortcuts {shortcuts}")
    upgrades = msi_table(msi, "Upgrade")
    check({row["ActionProperty"] for row in upgrades} == {"WIX_UPGRADE_DETECTED", "WIX_DOWNGRADE_DETECTED"},
          f"upgrade rows {upgrades}")
    extracted = work / "msi-files"
    extracted.mkdir()
    run("msiextract", "-C", extracted, msi)
    programs = list(extracted.rglob("vornex.exe"))
    check(len(programs) == 1, f"msiextract gave {programs}")
    check(marker(tool, programs[0]) == "MSI", "the program in the MSI is not marked MSI")
    return programs[0]


def check_signed(files, certificate):
    for file in files:
        verified = run("osslsigncode", "verify", "-CAfile", certificate, "-in", file, check_status=False)
        check(verified.returncode == 0 and "Signature verification: ok" in verified.stdout,
              f"{file.name} is not signed by the test certificate:\n{verified.stdout}{verified.stderr}")


class Wine:
    """One throw-away prefix with one persistent server, inside the given X display."""

    WINE = "/usr/lib/wine/wine64"
    SERVER = "/usr/lib/wine/wineserver"

    def __init__(self, prefix, display_env):
        self.prefix = prefix
        self.env = dict(display_env, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                        # no Mono or Gecko prompts, no desktop entries on the host for the shortcuts
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        prefix.mkdir(parents=True)
        self.output = prefix.parent / "wine-output.txt"
        # Wine's services outlive the process that started them: no pipe of ours may reach them.
        subprocess.run([self.SERVER, "-p"], env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.wine("wineboot", "-i")

    def close(self):
        subprocess.run([self.SERVER, "-k"], env=self.env, check=False)

    def wine(self, *args):
        """The exit status of one Wine process (cut to 8 bits, as Wine reports it)."""
        with open(self.output, "wb") as output:
            return subprocess.run([self.WINE, *[str(a) for a in args]], env=self.env, stdout=output,
                                  stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=120).returncode

    def path(self, unix_path):
        return "Z:" + str(unix_path).replace("/", "\\")

    def values(self, key):
        """The values of a registry key as a dict, or None when the key does not exist."""
        if self.wine("reg", "query", key) != 0:
            return None
        found = {}
        for line in self.output.read_bytes().decode("utf-8", "replace").replace("\r", "").splitlines():
            match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s*(.*)$", line)
            if match:
                found[match[1]] = match[3]
        return found

    def user_dir(self):
        users = [p for p in (self.prefix / "drive_c" / "users").iterdir() if p.name != "Public"]
        return users[0]

    def vornex_files(self):
        """Every file or folder of the prefix whose name mentions the program."""
        drive = self.prefix / "drive_c"
        return sorted(str(p.relative_to(drive)) for p in drive.rglob("*")
                      if "vornex" in p.name.lower() and "temp" not in str(p.relative_to(drive)).lower())

    def wait_until(self, condition, what, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.2)
        raise Failure(f"{what} within {timeout} s")


def check_windows_installs(wine, setups, msis, version, new_version, tool, certificate):
    """NSIS then MSI, each: install, upgrade, uninstall; nothing left at the end."""
    user_key = rf"HKCU\{UNINSTALL}\{APP_ID}"
    user_programs = wine.user_dir() / "AppData/Local/Programs/Vornex"
    user_link = wine.user_dir() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vornex.lnk"
    before = wine.vornex_files()

    # No web view runtime: the setup stops (exit status 2) and installs nothing.
    status = wine.wine(setups[version], "/S")
    check(status == 2, f"without a web view runtime the silent setup ended with {status}, expected 2")
    check(wine.values(user_key) is None and not user_programs.exists(), "a setup without runtime installed something")

    # The runtime recorded as Microsoft documents it, per user.
    check(wine.wine("reg", "add", rf"HKCU\{WEBVIEW2_CLIENT}", "/v", "pv", "/t", "REG_SZ", "/d", "120.0.0.1",
                    "/f") == 0, "could not record the web view runtime")

    status = wine.wine(setups[version], "/S")
    check(status == 0, f"the silent NSIS install ended with {status}")
    entry = wine.values(user_key)
    check(entry is not None, "no uninstall entry in HKCU")
    installed_dir = "C:\\users\\" + wine.user_dir().name + "\\AppData\\Local\\Programs\\Vornex"
    expected = {"DisplayName": "Vornex", "DisplayVersion": version, "Publisher": "Vornex",
                "DisplayIcon": installed_dir + "\\vornex.exe,0", "InstallLocation": installed_dir,
                "UninstallString": f'"{installed_dir}\\uninstall.exe"'}
    for name, value in expected.items():
        check(entry.get(name, "").lower() == value.lower(), f"uninstall entry {name} = {entry.get(name)!r}, expected {value!r}")
    check(int(entry.get("EstimatedSize", "0"), 0) > 0, f"EstimatedSize {entry.get('EstimatedSize')}")
    check(sorted(p.name for p in user_programs.iterdir()) == ["uninstall.exe", "vornex.exe"],
          f"installed files {list(user_programs.iterdir())}")
    check(user_link.is_file(), "no Start-menu shortcut")
    check(marker(tool, user_programs / "vornex.exe") == "NSS", "the program installed by NSIS is not marked NSS")
    check_signed([user_programs / "vornex.exe", user_programs / "uninstall.exe"], certificate)

    # A newer version goes over the earlier one, in the same folder, with one entry.
    status = wine.wine(setups[new_version], "/S")
    check(status == 0, f"the upgrade ended with {status}")
    entry = wine.values(user_key)
    check(entry and entry.get("DisplayVersion") == new_version, f"after the upgrade the entry is {entry}")
    check(sorted(p.name for p in user_programs.iterdir()) == ["uninstall.exe", "vornex.exe"],
          f"after the upgrade: {list(user_programs.iterdir())}")

    # The uninstaller runs a copy of itself from the temporary folder and returns at once.
    check(wine.wine(user_programs / "uninstall.exe", "/S") == 0, "the uninstaller failed")
    wine.wait_until(lambda: not user_programs.exists(), "the NSIS uninstaller did not remove the program")
    check(wine.values(user_key) is None, "the NSIS uninstall left its entry")
    check(wine.vornex_files() == before, f"the NSIS uninstall left {sorted(set(wine.vornex_files()) - set(before))}")

    # For every user: Program Files, the entry in HKLM; the uninstaller finds that scope again. A
    # folder planted in the user's own hive (any program of the user can write there) does not
    # steer the per-machine install.
    machine_key = rf"HKLM\{UNINSTALL}\{APP_ID}"
    machine_dir = wine.prefix / "drive_c/Program Files/Vornex"
    planted = wine.prefix / "drive_c/windows/system32/planted"
    check(wine.wine("reg", "add", user_key, "/v", "InstallLocation", "/t", "REG_SZ", "/d",
                    "C:\\windows\\system32\\planted", "/f") == 0, "could not plant an install folder")
    status = wine.wine(setups[version], "/S", "/ALLUSERS")
    check(not planted.exists(), "the per-machine install went to the folder planted in the user's hive")
    check(wine.wine("reg", "delete", user_key, "/f") == 0, "could not remove the planted folder")
    check(status == 0, f"the silent per-machine NSIS install ended with {status}")
    entry = wine.values(machine_key)
    check(entry and entry.get("InstallLocation", "").lower() == "c:\\program files\\vornex",
          f"per-machine uninstall entry {entry}")
    check(wine.values(user_key) is None and not user_programs.exists(), "the per-machine install wrote the user's scope")
    check(sorted(p.name for p in machine_dir.iterdir()) == ["uninstall.exe", "vornex.exe"],
          f"per-machine files {list(machine_dir.iterdir())}")
    check(wine.wine(machine_dir / "uninstall.exe", "/S") == 0, "the per-machine uninstaller failed")
    wine.wait_until(lambda: not machine_dir.exists(), "the per-machine uninstaller did not remove the program")
    check(wine.values(machine_key) is None, "the per-machine uninstall left its entry")
    check(wine.vornex_files() == before, f"the per-machine uninstall left {sorted(set(wine.vornex_files()) - set(before))}")

    # The MSI: per machine, upgraded by a newer package with the same upgrade code.
    # Windows puts a per-machine package's shortcut in the common Start menu; Wine's msi puts it
    # in the installing user's.
    machine_links = [wine.prefix / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vornex.lnk", user_link]
    product = {v: {r["Property"]: r["Value"] for r in msi_table(m, "Property")}["ProductCode"] for v, m in msis.items()}
    check(product[version] != product[new_version], "both MSIs have the same product code")
    # Without a web view runtime the MSI, like the NSIS setup, installs nothing (1603, cut to 8 bits).
    check(wine.wine("reg", "delete", rf"HKCU\{WEBVIEW2_CLIENT}", "/f") == 0, "could not remove the web view runtime")
    status = wine.wine("msiexec", "/i", wine.path(msis[version]), "/qn")
    check(status == 1603 % 256, f"without a web view runtime msiexec /i ended with {status}, expected {1603 % 256}")
    check(wine.values(rf"HKLM\{UNINSTALL}\{product[version]}") is None and not machine_dir.exists(),
          "an MSI without runtime installed something")
    check(wine.wine("reg", "add", rf"HKCU\{WEBVIEW2_CLIENT}", "/v", "pv", "/t", "REG_SZ", "/d", "120.0.0.1",
                    "/f") == 0, "could not record the web view runtime")
    status = wine.wine("msiexec", "/i", wine.path(msis[version]), "/qn")
    check(status == 0, f"msiexec /i ended with {status}")
    entry = wine.values(rf"HKLM\{UNINSTALL}\{product[version]}")
    check(entry and entry.get("DisplayName") == "Vornex" and entry.get("DisplayVersion") == version,
          f"MSI uninstall entry {entry}")
    check(sorted(p.name for p in machine_dir.iterdir()) == ["vornex.exe"], f"MSI files {list(machine_dir.iterdir())}")
    check(any(link.is_file() for link in machine_links), "no Start-menu shortcut from the MSI")
    check(marker(tool, machine_dir / "vornex.exe") == "MSI", "the program installed by the MSI is not marked MSI")
    status = wine.wine("msiexec", "/i", wine.path(msis[new_version]), "/qn")
    check(status == 0, f"the MSI upgrade ended with {status}")
    check(wine.values(rf"HKLM\{UNINSTALL}\{product[version]}") is None, "the older MSI product is still installed")
    entry = wine.values(rf"HKLM\{UNINSTALL}\{product[new_version]}")
    check(entry and entry.get("DisplayVersion") == new_version, f"after the MSI upgrade: {entry}")
    status = wine.wine("msiexec", "/x", wine.path(msis[new_version]), "/qn")
    check(status == 0, f"msiexec /x ended with {status}")
    check(wine.values(rf"HKLM\{UNINSTALL}\{product[new_version]}") is None, "the MSI uninstall left its entry")
    check(not machine_dir.exists() and not any(link.exists() for link in machine_links), "the MSI uninstall left files")
    check(wine.vornex_files() == before, f"the MSI uninstall left {sorted(set(wine.vornex_files()) - set(before))}")


# --- the Debian package, installed and started ----------------------------------------------

def app_page(names):
    return f"""<!doctype html><meta charset="utf-8"><title>package check</title>
<script>
const I = window[{json.dumps(names["internals_object"])}];
(async () => {{
  const answers = {{}};
  for (const word of ['bundle_type', 'version', 'name', 'identifier']) {{
    try {{ answers[word] = {{ ok: await I.invoke('plugin:app|' + word) }}; }}
    catch (error) {{ answers[word] = {{ error: String(error) }}; }}
  }}
  await fetch('/report/app', {{ method: 'POST', body: JSON.stringify(answers) }});
}})();
</script>""".encode()


def check_deb_runs(deb, version, names, work):
    root = work / "root"
    admin = root / "var/lib/dpkg"
    for folder in ("info", "updates", "triggers"):
        (admin / folder).mkdir(parents=True)
    (admin / "status").touch()
    # The root holds no libraries: the dependencies are the host's.
    run("dpkg", f"--root={root}", "--force-depends", "--force-script-chrootless", "-i", deb)
    program = root / "usr/bin/vornex"
    check(program.is_file() and os.access(program, os.X_OK), "dpkg did not install /usr/bin/vornex")

    class Handler(PageHandler):
        def page(self, path):
            return (200, app_page(names), "text/html") if path == "/" else (404, b"", "text/plain")

    board = Board()
    Handler.board = board
    server = serve_pages(Handler, "package check")
    display = Display((1400, 900))
    profile = tempfile.TemporaryDirectory(prefix="vornex-package-")
    shell = subprocess.Popen([program], env=profile_env(display.env, profile.name), stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    try:
        answers = board.wait_report("app", 60)
    finally:
        stop(shell)
        display.close()
        server.shutdown()
        server.server_close()
        profile.cleanup()
    expected = {"bundle_type": {"ok": "deb"}, "version": {"ok": version}, "name": {"ok": "Vornex"},
                "identifier": {"ok": APP_ID}}
    check(answers == expected, f"the installed program answered {answers}, expected {expected}")
    run("dpkg", f"--root={root}", "--force-script-chrootless", "-r", "vornex")
    check(not program.exists(), "dpkg -r left /usr/bin/vornex")


# --- bad input ------------------------------------------------------------------------------

def path_without(tool, work):
    """A PATH whose folders hold every program of this one but `tool`."""
    folder = work / f"path-without-{tool}"
    folder.mkdir()
    for directory in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for entry in os.scandir(directory):
            target = folder / entry.name
            if entry.name != tool and not target.exists() and os.access(entry.path, os.X_OK):
                target.symlink_to(entry.path)
    return str(folder)


def path_with_failing(tool, work):
    """PATH with a `tool` in front that fails, as a real one would on a broken input."""
    folder = work / f"failing-{tool}"
    folder.mkdir()
    (folder / tool).write_text(f"#!/bin/sh\necho '{tool}: simulated failure' >&2\nexit 1\n")
    (folder / tool).chmod(0o755)
    return f"{folder}{os.pathsep}{os.environ['PATH']}"


def check_bad_input(builds, work):
    dist = work / "dist-bad"
    dist.mkdir()
    (dist / "vornex_0.9.0_amd64.deb").write_bytes(b"an earlier package")
    linux, windows = builds.make(builds.version)
    cases = [
        ("makensis missing", [], {"PATH": path_without("makensis", work)}, "makensis is missing"),
        ("dpkg-deb missing", ["--only", "deb"], {"PATH": path_without("dpkg-deb", work)}, "dpkg-deb is missing"),
        # The last package fails after the others are made: none of them may reach dist/.
        ("makensis failing", [], {"PATH": path_with_failing("makensis", work)}, "makensis failed"),
        ("no Windows build", ["--windows-build", work / "nowhere"], {}, "vornex.exe is missing"),
        ("no Linux program", ["--linux-build", work / "nowhere"], {}, "vornex-bundle-marker is missing"),
        ("version too large for an MSI", ["--linux-build", builds.make("256.0.0")[0],
                                          "--windows-build", builds.make("256.0.0")[1]], {},
         "too large for a Windows Installer package"),
        ("pre-release for Windows", ["--linux-build", builds.make("1.2.0-rc.1")[0],
                                     "--windows-build", builds.make("1.2.0-rc.1")[1]], {},
         "Windows installers cannot take"),
        ("not a semantic version", ["--linux-build", builds.make("1.2")[0], "--only", "deb"], {},
         "is not a semantic version"),
        ("signing key without certificate", ["--sign-key", work / "key.pem"], {}, "needs both"),
    ]
    before = sorted((p.name, p.read_bytes()) for p in dist.iterdir())
    for name, extra, env, message in cases:
        # Later arguments win, so a case's own build replaces the good one.
        result = package(linux, windows, dist, *extra, env=dict(os.environ, **env))
        check(result.returncode != 0, f"{name}: package.sh succeeded")
        check(message in result.stderr, f"{name}: the message {result.stderr.strip()!r} lacks {message!r}")
        check(sorted((p.name, p.read_bytes()) for p in dist.iterdir()) == before, f"{name}: dist/ changed")
    check(not list((ROOT / "build").glob("packaging.*")), "a staging folder was left behind")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--sample-program", required=True)
    parser.add_argument("--windows-build", required=True)
    args = parser.parse_args()

    started = time.monotonic()
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="vornex-packages-") as temporary:
        work = pathlib.Path(temporary)
        builds = Builds(work, args.linux_build, args.sample_program, args.windows_build)
        tool = builds.marker_tool
        names = json.loads((builds.linux_build / "generated" / "names.json").read_text())
        version = builds.version
        major, minor, patch = version.split(".")
        new_version = f"{major}.{minor}.{int(patch) + 1}"
        build_codes = (marker(tool, builds.sample_program), marker(tool, builds.windows_build / "vornex.exe"))

        certificate, key = work / "cert.pem", work / "key.pem"
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Vornex test signing",
            "-keyout", key, "-out", certificate)

        dist = work / "dist"
        made = {}

        def make_packages():
            for v, only in ((version, "deb,rpm,msi,nsis"), (new_version, "msi,nsis")):
                linux, windows = builds.make(v)
                result = package(linux, windows, dist, "--only", only, "--sign-cert", certificate, "--sign-key", key)
                check(result.returncode == 0, f"package.sh {v} failed:\n{result.stdout}{result.stderr}")
            made["deb"], made["rpm"] = dist / f"vornex_{version}_amd64.deb", dist / f"vornex-{version}-1.x86_64.rpm"
            made["msi"] = {v: dist / f"Vornex-{v}-x64.msi" for v in (version, new_version)}
            made["nsis"] = {v: dist / f"Vornex-{v}-x64-installer.exe" for v in (version, new_version)}
            expected = sorted(p.name for p in [made["deb"], made["rpm"], *made["msi"].values(), *made["nsis"].values()])
            names_made = sorted(p.name for p in dist.iterdir())
            check(names_made == expected, f"dist/ holds {names_made}, expected {expected}")
            unsigned = package(*builds.make(version), work / "dist-unsigned", "--only", "msi")
            check("unsigned" in unsigned.stdout, f"unsigned packaging does not say so: {unsigned.stdout}")

        if not checks.group("package.sh makes the four installers, signed", make_packages):
            print("packages: 0 passed, 1 failed")
            return 1
        checks.group("Debian package: files, control, dependencies, lintian, AppStream, marker", check_deb,
                     made["deb"], version, tool, work)
        checks.group("RPM: the same files, header, dependencies, marker", check_rpm, made["rpm"], version, tool, work)
        msi_program = []
        checks.group("MSI: tables, properties, upgrade code, marker",
                     lambda: msi_program.append(check_msi(made["msi"][version], version, tool, work)))
        checks.group("Windows installers and their programs are signed", check_signed,
                     [made["msi"][version], made["nsis"][version], *msi_program], certificate)
        checks.group("the build outputs keep their own code",
                     lambda: check(build_codes == ("NSS", "NSS") and
                                   (marker(tool, builds.sample_program), marker(tool, builds.windows_build / "vornex.exe"))
                                   == build_codes, f"build outputs are marked {build_codes}"))

        def windows_installs():
            display = Display((1024, 768))
            wine = Wine(work / "wine-prefix", display.env)
            try:
                check_windows_installs(wine, made["nsis"], made["msi"], version, new_version, tool, certificate)
            finally:
                wine.close()
                display.close()

        checks.group("NSIS and MSI under Wine: runtime check, install, upgrade, uninstall", windows_installs)
        checks.group("the Debian package installed in a throw-away root answers bundle_type deb", check_deb_runs,
                     made["deb"], version, names, work)
        checks.group("bad input stops with a message and leaves dist/ alone", check_bad_input, builds, work)

    print(f"package checks: {time.monotonic() - started:.0f} s")
    print(f"packages: {len(checks.passed)} passed, {len(checks.failed)} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
