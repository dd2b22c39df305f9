#!/usr/bin/env bash
# The Windows package holds what a user needs and nothing else: one folder Tessaly-<version>-win64
# with Zephrin.exe (a 64-bit Windows GUI program), Orvane.exe (32-bit), the Windows zephrin.ini
# with CR LF line ends, README.txt in Chinese and English that names the places the program
# really uses (the key's registry path is read from the source, so a moved key fails here), and
# the user guide in doc\ (both languages and every picture of docs/img, as in the sources).
#   bash tests/wine/windows_package_test.sh ZIP SOURCE_DIR      (label integration)
set -uo pipefail
zip=$1
top=$2
[ -f "$zip" ] || { echo "FAILED: $zip is missing (bash scripts/windows-package.sh makes it)"; exit 1; }
command -v unzip >/dev/null || { echo "skipped: unzip is missing"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/windows-package-test.XXXXXX")
trap 'rm -rf "$out"' EXIT
bad=0
no() { echo "FAILED: $*"; bad=1; }

name=$(basename "$zip" .zip)
[[ "$name" =~ ^Tessaly-[0-9]+\.[0-9]+\.[0-9]+-win64$ ]] || no "the archive's name $name"
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
guide=()
for f in guide.en.md guide.zh.md; do guide+=("$name/doc/$f"); done
for f in "$top"/docs/img/*.png; do
    [ "$(basename "$f")" = failed.png ] || guide+=("$name/doc/img/$(basename "$f")")
done
want=$(printf '%s\n' "$name/Orvane.exe" "$name/README.txt" "$name/Zephrin.exe" "$name/zephrin.ini" "${guide[@]}" |
    sort)
[ "$listing" = "$want" ] || no "the archive holds:
$listing"
unzip -q "$zip" -d "$out" || { no "the archive does not unpack"; exit 1; }
dir="$out/$name"

# A PE program: "MZ", the PE header at e_lfanew, its machine and (optional header) subsystem.
pe() { # FILE -> "machine subsystem" in hex
    local f=$1 at
    [ "$(head -c2 "$f" 2>/dev/null)" = MZ ] || { echo none; return; }
    at=$(od -An -tu4 -j60 -N4 "$f" | tr -d ' ')
    [ "$(od -An -c -j"$at" -N4 "$f" | tr -d ' ')" = 'PE\0\0' ] || { echo none; return; }
    printf '%s %s\n' "$(od -An -tx2 -j$((at + 4)) -N2 "$f" | tr -d ' ')" "$(od -An -tx2 -j$((at + 24 + 68)) -N2 "$f" | tr -d ' ')"
}
[ "$(pe "$dir/Zephrin.exe")" = "8664 0002" ] || no "Zephrin.exe is not a 64-bit Windows GUI program ($(pe "$dir/Zephrin.exe"))"
[ "$(pe "$dir/Orvane.exe")" = "014c 0002" ] || no "Orvane.exe is not a 32-bit Windows GUI program ($(pe "$dir/Orvane.exe"))"

# The Windows zephrin.ini, line for line, every line ended by CR LF; it speaks of the Windows
# places and offers no caFile, which Zephrin for Windows refuses (every request would fail).
ini="$dir/zephrin.ini"
[ "$(tr -d '\r' <"$ini")" = "$(tr -d '\r' <"$top/packaging/windows/zephrin.ini")" ] || no "zephrin.ini is not the Windows one"
[ "$(grep -c $'\r$' "$ini")" = "$(grep -c '' "$ini")" ] || no "zephrin.ini has lines without CR LF"
grep -Eq '^[[:space:]]*caFile[[:space:]]*=' "$ini" && no "zephrin.ini sets caFile"
for text in XDG_CONFIG_HOME .config/ keyring /etc/; do
    grep -qF -- "$text" "$ini" && no "zephrin.ini speaks of '$text', a place of Linux"
done
for text in '%APPDATA%\Zephrin\zephrin.ini' '%ProgramData%\Zephrin\zephrin.ini' 'beside Zephrin.exe' \
    "HKEY_CURRENT_USER\\$(sed -n 's/.*kAccessKeyPath = u"\(.*\)";/\1/p' "$top/src/settings/registry.h" | sed 's/\\\\/\\/g')" \
    'DPAPI' 'Trusted Root Certification Authorities'; do
    grep -qF -- "$text" "$ini" || no "zephrin.ini does not say '$text'"
done

for f in guide.en.md guide.zh.md; do
    cmp -s "$dir/doc/$f" "$top/docs/$f" || no "doc/$f is not the guide of the sources"
done

readme="$dir/README.txt"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 || no "README.txt is not UTF-8"
[ "$(grep -c $'\r$' "$readme")" = "$(grep -c '' "$readme")" ] || no "README.txt has lines without CR LF"
key_path=$(sed -n 's/.*kAccessKeyPath = u"\(.*\)";/\1/p' "$top/src/settings/registry.h" | sed 's/\\\\/\\/g')
key_value=$(sed -n 's/.*kAccessKeyValue = u"\(.*\)";/\1/p' "$top/src/settings/registry.h")
version=${name#Tessaly-}
version=${version%-win64}
for text in "Tessaly $version" "Zephrin.exe" "Orvane.exe" "主程序" "组件安装程序" "The main program" \
    "The component installer" "HKEY_CURRENT_USER\\$key_path" "value \"$key_value\"" 'DPAPI' '%APPDATA%\Zephrin\' \
    '%ProgramData%\Zephrin\' '%LOCALAPPDATA%\Zephrin\' 'shezhi.ini' 'doc\guide.zh.md' 'doc\guide.en.md'; do
    grep -qF -- "$text" "$readme" || no "README.txt does not say '$text'"
done
[ "$bad" = 0 ] && echo "ok: $name holds Zephrin.exe, Orvane.exe, zephrin.ini, README.txt and the guide as shipped"
exit $bad
