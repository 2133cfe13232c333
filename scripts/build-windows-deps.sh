#!/usr/bin/env bash
# Cross-builds the one library of the core that Debian does not package for mingw-w64: libidn2
# (UTS 46 domain-to-ASCII of the URL parser), from Debian's own source package, as a static
# library under build/windows-deps. Does nothing when that library is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix="$PWD/build/windows-deps"
[[ -f "$prefix/lib/libidn2.a" && -f "$prefix/include/idn2.h" ]] && exit 0

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

# apt-get source needs the source index next to the binary one, from the same mirrors.
# shellcheck disable=SC2016 # $(IDENTIFIER) is apt's own field name, not a shell expansion
if ! apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx 'Sources'; then
    # Both list formats: deb822 (.sources) files and one-line entries.
    deb822=$(for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$f" && "$f" != */vornex-deb-src.sources ]] || continue
        sed 's/^Types:.*/Types: deb-src/' "$f"
        echo
    done)
    one_line=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | sed -n 's/^deb /deb-src /p')
    [[ -n "$deb822" ]] && echo "$deb822" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/vornex-deb-src.sources >/dev/null
    [[ -n "$one_line" ]] && echo "$one_line" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/vornex-deb-src.list >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
fi

work="$PWD/build/windows-deps-src"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get source -qq libidn2 >/dev/null 2>&1) || {
    echo "could not fetch Debian's libidn2 source package" >&2
    exit 1
}
src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'libidn2-*' | head -n1)
echo "cross-building $(basename "$src") for x86_64-w64-mingw32"
log="$work/build.log"
if ! (
    cd "$src"
    ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --with-included-unistring \
        --disable-doc --disable-nls --enable-static --disable-shared --without-libiconv-prefix \
        CC=x86_64-w64-mingw32-gcc-posix
    # The library alone: its bundled helpers first, then the library and its header.
    for dir in gl unistring; do [[ -d $dir ]] && make -j "$(nproc)" -C "$dir"; done
    make -j "$(nproc)" -C lib install
) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "cross-building libidn2 failed; the whole log is $log" >&2
    exit 1
fi
rm -rf "$work"
test -f "$prefix/lib/libidn2.a"
