#!/usr/bin/env bash
# Builds the installers into dist/: the Debian and RPM packages of the Linux program, the Windows
# Installer package and the NSIS setup program of vornex.exe. See docs/packaging.md.
#
#   scripts/package.sh [--only KINDS] [--out DIR] [--linux-build DIR] [--windows-build DIR]
#                      [--sign-cert FILE --sign-key FILE]
#
#   --only KINDS        a comma-separated subset of deb,rpm,msi,nsis (default: all four)
#   --out DIR           where the installers go (default: dist)
#   --linux-build DIR   package this build of the Linux program (its vornex, tools/ and
#   --windows-build DIR   generated/) and this build of vornex.exe as they are; without them the
#                       release builds are made first (build/release and build/windows-release)
#   --sign-cert, --sign-key
#                       sign vornex.exe, the uninstaller and both Windows installers with
#                       osslsigncode (certificate and key in PEM); without them they are unsigned
#
# Each package holds a copy of the program whose installer-kind marker says where it came from
# (DEB, RPM, MSI, NSS), written by vornex-bundle-marker; the build output is never changed. The
# version is the application's own, read from the build (generated/app.json). Everything is made
# in a staging folder first: dist/ receives finished files only, and nothing when a step fails.
# shellcheck source=scripts/lib/strict.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/strict.sh"

# The uninstaller is signed by makensis as it writes it, through this script.
if [[ "${1:-}" == "--sign-file" ]]; then
    file=$2
    osslsigncode sign -certs "$VORNEX_SIGN_CERT" -key "$VORNEX_SIGN_KEY" -h sha256 \
        -n "$VORNEX_SIGN_NAME" -in "$file" -out "$file.signed" >/dev/null
    mv -f "$file.signed" "$file"
    exit 0
fi

# Paths on the command line are the caller's.
caller=$PWD
from_caller() { [[ -z "$1" || "$1" == /* ]] && echo "$1" || echo "$caller/$1"; }
cd "$(dirname "$0")/.."
root=$PWD

# The application's identity as installers show it; the manifest (manifest/app_manifest.cpp)
# gives the program the same name and identifier, which the package checks compare.
readonly app_name=Vornex
readonly app_id=com.vornex.desktop
readonly package_name=vornex
readonly publisher=Vornex
readonly contact="Vornex desktop team <desktop@vornex.com>"
readonly homepage=https://app.vornex.com/
readonly summary="Desktop client of the Vornex web application"

die() {
    echo "package.sh: $*" >&2
    exit 1
}

kinds=(deb rpm msi nsis)
out=dist
linux_build=
windows_build=
sign_cert=
sign_key=
while (($#)); do
    case $1 in
    --only) IFS=, read -r -a kinds <<<"${2:?--only needs a list}" && shift ;;
    --out) out=$(from_caller "${2:?--out needs a folder}") && shift ;;
    --linux-build) linux_build=$(from_caller "${2:?--linux-build needs a folder}") && shift ;;
    --windows-build) windows_build=$(from_caller "${2:?--windows-build needs a folder}") && shift ;;
    --sign-cert) sign_cert=$(from_caller "${2:?--sign-cert needs a file}") && shift ;;
    --sign-key) sign_key=$(from_caller "${2:?--sign-key needs a file}") && shift ;;
    *) die "unknown argument: $1 (see the comment at the top of scripts/package.sh)" ;;
    esac
    shift
done
wants() { [[ " ${kinds[*]} " == *" $1 "* ]]; }
wants_windows() { wants msi || wants nsis; }
wants_linux() { wants deb || wants rpm; }
for kind in "${kinds[@]}"; do
    [[ $kind =~ ^(deb|rpm|msi|nsis)$ ]] || die "unknown package kind '$kind': choose from deb, rpm, msi, nsis"
done
if [[ -n "$sign_cert" || -n "$sign_key" ]]; then
    [[ -n "$sign_cert" && -n "$sign_key" ]] || die "signing needs both --sign-cert and --sign-key"
    [[ -f "$sign_cert" && -f "$sign_key" ]] || die "the signing certificate or key does not exist"
fi

# Without builds given, make the release builds.
if [[ -z "$linux_build" && -z "$windows_build" ]]; then
    scripts/install-deps.sh --test
    linux_build=build/release
    cmake --preset release -DVORNEX_GTK=ON >/dev/null
    cmake --build --preset release -j "$(nproc)" --target vornex vornex-bundle-marker
    if wants_windows; then
        scripts/build-windows.sh
        windows_build=build/windows-release
    fi
fi

# Every tool, build file and version is checked before anything is made.
tools=(python3)
wants deb && tools+=(dpkg-deb dpkg-shlibdeps dpkg-architecture strip gzip)
wants rpm && tools+=(rpmbuild strip gzip)
wants msi && tools+=(wixl msibuild)
wants nsis && tools+=(makensis)
[[ -n "$sign_cert" ]] && tools+=(osslsigncode)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null ||
        die "$tool is missing (scripts/install-deps.sh --test installs the packaging tools)"
done

[[ -n "$linux_build" ]] || die "the marker tool comes from a Linux build: give --linux-build"
need_file() { [[ -f "$1" ]] || die "$1 is missing: $2"; }
marker_tool=$linux_build/tools/vornex-bundle-marker
need_file "$marker_tool" "build the Linux program first (or run scripts/package.sh without builds)"
need_file "$linux_build/generated/app.json" "not a configured build folder"
if wants_linux; then
    need_file "$linux_build/vornex" "build the Linux program first (or run scripts/package.sh without builds)"
fi
if wants_windows; then
    [[ -n "$windows_build" ]] || die "the Windows installers need a Windows build: give --windows-build"
    need_file "$windows_build/vornex.exe" "build vornex.exe first (scripts/build-windows.sh)"
    need_file "$windows_build/vornex_resources/app.ico" "not a build of vornex.exe"
    need_file "$windows_build/generated/app.json" "not a configured build folder"
fi

version_of() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' "$1"; }
version=$(version_of "$linux_build/generated/app.json")
if wants_windows; then
    windows_version=$(version_of "$windows_build/generated/app.json")
    [[ "$windows_version" == "$version" ]] ||
        die "the Linux build has version $version and the Windows build $windows_version"
fi

# The version in each format's own terms, or a stop naming what the format cannot take.
semver='^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-([0-9A-Za-z.-]+))?(\+([0-9A-Za-z.-]+))?$'
[[ "$version" =~ $semver ]] || die "the version '$version' is not a semantic version"
major=${BASH_REMATCH[1]} minor=${BASH_REMATCH[2]} patch=${BASH_REMATCH[3]}
pre_release=${BASH_REMATCH[5]} build_meta=${BASH_REMATCH[7]}
# Debian and RPM sort '~' before everything, so a pre-release comes before its release; build
# metadata follows a '+'. A '-' would start Debian's revision and is refused by RPM.
linux_version="$major.$minor.$patch${pre_release:+~$pre_release}${build_meta:++$build_meta}"
if wants_linux && [[ "$linux_version" == *-* ]]; then
    die "the version '$version' has a '-' inside its pre-release or build part, which Debian and RPM versions cannot take"
fi
if wants_windows; then
    [[ -z "$pre_release" && -z "$build_meta" ]] ||
        die "the version '$version' has a pre-release or build part, which Windows installers cannot take (they need major.minor.patch)"
    if wants msi && ((major > 255 || minor > 255 || patch > 65535)); then
        die "the version '$version' is too large for a Windows Installer package (at most 255.255.65535)"
    fi
    if ((major > 65535 || minor > 65535 || patch > 65535)); then
        die "the version '$version' is too large for a Windows version block (at most 65535 each)"
    fi
fi

mkdir -p "$out"
mkdir -p build
staging=$(mktemp -d "$root/build/packaging.XXXXXX")
trap 'rm -rf "$staging"' EXIT
release_date=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}" +%Y-%m-%d)

# A copy of a program with its installer-kind code.
marked_copy() {
    local program=$1 code=$2 copy=$3
    cp "$program" "$copy"
    "$marker_tool" "$copy" "$code" >/dev/null
}

if [[ -n "$sign_cert" ]]; then
    export VORNEX_SIGN_CERT VORNEX_SIGN_KEY VORNEX_SIGN_NAME=$app_name
    VORNEX_SIGN_CERT=$(realpath "$sign_cert")
    VORNEX_SIGN_KEY=$(realpath "$sign_key")
    sign() { "$root/scripts/package.sh" --sign-file "$1"; }
elif wants_windows; then
    echo "package.sh: no certificate given (--sign-cert, --sign-key): the Windows executables and installers are unsigned"
fi

made=()

# The Linux program's files under /usr, the same in the Debian and the RPM package.
linux_tree() {
    local tree=$1 code=$2
    mkdir -p "$tree/usr/bin" "$tree/usr/share/applications" "$tree/usr/share/metainfo" \
        "$tree/usr/share/man/man1" "$tree/usr/share/doc/$package_name"
    marked_copy "$staging/vornex.stripped" "$code" "$tree/usr/bin/vornex"
    chmod 0755 "$tree/usr/bin/vornex"
    install -m 0644 packaging/linux/$app_id.desktop "$tree/usr/share/applications/"
    sed -e "s|@VERSION@|$linux_version|" -e "s|@DATE@|$release_date|" -e "s|@HOMEPAGE@|$homepage|" \
        packaging/linux/$app_id.metainfo.xml >"$tree/usr/share/metainfo/$app_id.metainfo.xml"
    for size in 16 24 32 48 64 256; do
        install -D -m 0644 "resources/icons/$size.png" "$tree/usr/share/icons/hicolor/${size}x$size/apps/vornex.png"
    done
    gzip -9n <packaging/linux/vornex.1 >"$tree/usr/share/man/man1/vornex.1.gz"
    sed -e "s|@CONTACT@|$contact|" -e "s|@YEAR@|${release_date%%-*}|" packaging/linux/copyright >"$tree/usr/share/doc/$package_name/copyright"
    printf '%s (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
        "$package_name" "$linux_version" "$linux_version" "$contact" \
        "$(date -u -R -d "$release_date")" | gzip -9n >"$tree/usr/share/doc/$package_name/changelog.gz"
    chmod -R u=rwX,go=rX "$tree"
}

if wants_linux; then
    cp "$linux_build/vornex" "$staging/vornex.stripped"
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$staging/vornex.stripped"
fi

if wants deb; then
    echo "== DEB"
    arch=$(dpkg-architecture -qDEB_HOST_ARCH)
    tree=$staging/deb
    linux_tree "$tree" DEB
    # The dependencies are those of the shared libraries the program links, as dpkg records them.
    mkdir -p "$staging/shlibdeps/debian"
    printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package_name" "$package_name" \
        >"$staging/shlibdeps/debian/control"
    depends=$(cd "$staging/shlibdeps" && dpkg-shlibdeps -O -e"$tree/usr/bin/vornex" 2>/dev/null |
        sed -n 's/^shlibs:Depends=//p')
    [[ -n "$depends" ]] || die "dpkg-shlibdeps found no dependencies of the program"
    mkdir -p "$tree/DEBIAN"
    cat >"$tree/DEBIAN/control" <<EOF
Package: $package_name
Version: $linux_version
Architecture: $arch
Maintainer: $contact
Installed-Size: $(du -sk --exclude=DEBIAN "$tree" | cut -f1)
Depends: $depends
Section: web
Priority: optional
Homepage: $homepage
Description: $summary
 Vornex desktop opens the hosted Vornex web application in a window of its
 own and gives its pages access to the window, the application's identity
 and its folders.
EOF
    (cd "$tree" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs md5sum >DEBIAN/md5sums)
    chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
    deb=${package_name}_${linux_version}_$arch.deb
    dpkg-deb --root-owner-group -Zxz --build "$tree" "$staging/$deb" >/dev/null
    made+=("$deb")
fi

if wants rpm; then
    echo "== RPM"
    tree=$staging/rpm-tree
    linux_tree "$tree" RPM
    top=$staging/rpmbuild
    mkdir -p "$top/SPECS"
    # The files are ready-made: the build root is filled with them and nothing is post-processed
    # (no stripping, no debug package, no build-id links), so the content equals the Debian one.
    cat >"$top/SPECS/$package_name.spec" <<EOF
%global debug_package %{nil}
%global __os_install_post %{nil}
%global _build_id_links none
Name: $package_name
Version: $linux_version
Release: 1
Summary: $summary
License: LicenseRef-proprietary
URL: $homepage
Packager: $contact
Vendor: $publisher

%description
Vornex desktop opens the hosted Vornex web application in a window of its own
and gives its pages access to the window, the application's identity and its
folders.

%install
cp -a "$tree/." "%{buildroot}/"

%files
%defattr(-,root,root,-)
/usr/bin/vornex
/usr/share/applications/$app_id.desktop
/usr/share/metainfo/$app_id.metainfo.xml
/usr/share/icons/hicolor/*/apps/vornex.png
/usr/share/man/man1/vornex.1.gz
%dir /usr/share/doc/$package_name
/usr/share/doc/$package_name/copyright
/usr/share/doc/$package_name/changelog.gz
EOF
    rpmbuild --quiet -bb --define "_topdir $top" --define "_rpmdir $top/RPMS" \
        --define "_build_name_fmt %%{NAME}-%%{VERSION}-%%{RELEASE}.%%{ARCH}.rpm" \
        "$top/SPECS/$package_name.spec" >"$staging/rpmbuild.log" 2>&1 ||
        { cat "$staging/rpmbuild.log" >&2; die "rpmbuild failed"; }
    rpm_file=$(cd "$top/RPMS" && ls ./*.rpm)
    mv "$top/RPMS/$rpm_file" "$staging/"
    made+=("${rpm_file#./}")
fi

if wants_windows; then
    windows_version4="$major.$minor.$patch.0"
    cp "$windows_build/vornex_resources/app.ico" "$staging/app.ico"
fi

if wants msi; then
    echo "== MSI"
    mkdir -p "$staging/msi"
    marked_copy "$windows_build/vornex.exe" MSI "$staging/msi/vornex.exe"
    [[ -n "$sign_cert" ]] && sign "$staging/msi/vornex.exe"
    cp "$staging/app.ico" "$staging/msi/"
    msi=$app_name-$version-x64.msi
    # wixl takes the source files by paths relative to where it runs.
    (cd "$staging/msi" && wixl -a x64 -D AppName="$app_name" -D AppId="$app_id" -D Publisher="$publisher" \
        -D Version="$version" -D Program=vornex.exe -D Icon=app.ico \
        -o "$staging/$msi" "$root/packaging/windows/vornex.wxs") || die "wixl failed"
    # wixl writes no launch condition of its own: the one that stops an install without a WebView2
    # Runtime (the properties it reads come from the package's registry searches).
    runtime_found='Installed OR (WEBVIEW2_MACHINE AND WEBVIEW2_MACHINE <> "0.0.0.0") OR (WEBVIEW2_USER AND WEBVIEW2_USER <> "0.0.0.0")'
    runtime_missing="$app_name needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Get the Evergreen WebView2 Runtime from https://developer.microsoft.com/microsoft-edge/webview2/ and run this installer again."
    msibuild "$staging/$msi" -q "INSERT INTO \`LaunchCondition\` (\`Condition\`, \`Description\`) VALUES ('$runtime_found', '$runtime_missing')" ||
        die "could not add the web view runtime's launch condition"
    [[ -n "$sign_cert" ]] && sign "$staging/$msi"
    made+=("$msi")
fi

if wants nsis; then
    echo "== NSIS"
    mkdir -p "$staging/nsis"
    marked_copy "$windows_build/vornex.exe" NSS "$staging/nsis/vornex.exe"
    [[ -n "$sign_cert" ]] && sign "$staging/nsis/vornex.exe"
    setup=$app_name-$version-x64-installer.exe
    defines=(-DAPP_NAME="$app_name" -DAPP_ID="$app_id" -DPUBLISHER="$publisher" -DVERSION="$version"
        -DVERSION4="$windows_version4" -DPROGRAM="$staging/nsis/vornex.exe" -DICON="$staging/app.ico"
        -DOUTFILE="$staging/$setup")
    [[ -n "$sign_cert" ]] && defines+=(-DSIGN_UNINSTALLER="\"$root/scripts/package.sh\" --sign-file")
    makensis -V2 -WX "${defines[@]}" packaging/windows/vornex.nsi >"$staging/makensis.log" 2>&1 ||
        { cat "$staging/makensis.log" >&2; die "makensis failed"; }
    [[ -n "$sign_cert" ]] && sign "$staging/$setup"
    made+=("$setup")
fi

for file in "${made[@]}"; do
    mv -f "$staging/$file" "$out/$file"
    echo "$out/$file"
done
