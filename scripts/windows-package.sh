#!/usr/bin/env bash
# The Windows package: builds Orvane (installer preset, i686) and Zephrin.exe (windows preset,
# x86_64), runs CPack in the windows tree and checks the archive it wrote:
#   build/windows/Tessaly-<version>-win64.zip (and its .sha256)
# with Zephrin.exe, Orvane.exe, the shipped zephrin.ini and README.txt in one folder.
#   bash scripts/windows-package.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs="${TESSALY_JOBS:-8}"
cmake --preset installer >/dev/null
cmake --build --preset installer --target orvane -j"$jobs" >/dev/null
cmake --preset windows -DTESSALY_ORVANE_EXE="$top/build/installer/src/installer/Orvane.exe" >/dev/null
cmake --build --preset windows -j"$jobs" >/dev/null
if ! grep -q 'CPACK_GENERATOR "ZIP"' build/windows/CPackConfig.cmake 2>/dev/null; then
    echo "skipped: the windows tree builds no Zephrin.exe, so there is no package to make"
    exit 0
fi
(cd build/windows && cpack -G ZIP >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
zip="build/windows/Tessaly-$version-win64.zip"
bash tests/wine/windows_package_test.sh "$zip" "$top"
echo "$zip"
