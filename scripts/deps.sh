#!/usr/bin/env bash
# Installs the Debian packages the project needs: the union of scripts/packages.d/*.txt.
# Skips apt entirely when everything is present already.
set -euo pipefail
# scripts/test.sh checks once, before its phases: one phase's check must not run while another
# installs the package (dpkg holds its lock, and packages it triggers read as not installed).
[ -n "${TESSALY_DEPS_CHECKED:-}" ] && exit 0
here=$(cd "$(dirname "$0")" && pwd)

packages=()
arches=()
for list in "$here"/packages.d/*.txt; do
    while IFS= read -r line; do
        line=${line%%#*}
        line=$(echo "$line" | xargs)
        [ -n "$line" ] && packages+=("$line")
    done < <(grep -v '^#arch' "$list")
    while read -r _ arch; do arches+=("$arch"); done < <(grep '^#arch' "$list" || true)
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing; install them as root: ${missing[*]}" >&2
    exit 1
fi
for arch in "${arches[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
done
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
apt-get update -q
apt-get install -y --no-install-recommends "${missing[@]}"
