#!/usr/bin/env bash
# Installs this build into a temporary prefix and checks what a desktop
# reads: the binary, the desktop entry and the AppStream metadata (both
# validated), the icon in every size; then builds the Debian package with
# CPack and checks its contents and dependencies.
# Usage: check_install.sh BUILD_DIR WORK_DIR APP_ID VERSION SOURCE_DIR
set -uo pipefail
build=$1 work=$2 id=$3 version=$4 source=$5
for tool in desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps identify; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work.install.log" 2>&1 || { cat "$work.install.log"; exit 1; }

share="$prefix/share"
[ -x "$prefix/bin/spooltab" ] || fail "bin/spooltab is missing or not executable"
out=$(env -u DISPLAY "$prefix/bin/spooltab" --version 2>&1) || fail "the installed spooltab --version failed: $out"
[ "$out" = "spooltab $version" ] || fail "the installed spooltab --version printed: $out"

desktop="$share/applications/$id.desktop"
if [ -f "$desktop" ]; then
  msg=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $msg"
  [ -z "$msg" ] || fail "desktop-file-validate has remarks: $msg"
  grep -qx "Exec=spooltab" "$desktop" || fail "the desktop entry does not start spooltab"
  grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
else
  fail "no desktop entry at share/applications/$id.desktop"
fi

metainfo="$share/metainfo/$id.metainfo.xml"
if [ -f "$metainfo" ]; then
  msg=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $msg"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"
  # Every screenshot it names is one the README shows.
  for shot in $(grep -o 'docs/[a-z]*\.png' "$metainfo"); do
    [ -f "$source/$shot" ] || fail "the metadata names $shot, which is not in the repository"
    grep -q "($shot)" "$source/README.md" || fail "the metadata names $shot, which the README does not show"
  done
  [ "$(grep -c '<screenshot' "$metainfo")" -ge 1 ] || fail "the metadata names no screenshot"
else
  fail "no AppStream metadata at share/metainfo/$id.metainfo.xml"
fi

icons="$share/icons/hicolor"
[ -s "$icons/scalable/apps/$id.svg" ] || fail "no scalable icon"
for size in 16 24 32 48 64 128 256; do
  png="$icons/${size}x${size}/apps/$id.png"
  if [ -f "$png" ]; then
    got=$(identify -format '%wx%h' "$png")
    [ "$got" = "${size}x${size}" ] || fail "$png is $got"
  else
    fail "no ${size}x${size} icon"
  fi
done

# The package, from the same build: its files and what it depends on.
pkg="$work/package"
mkdir -p "$pkg"
if (cd "$build" && cpack -G DEB -B "$pkg" >"$work.cpack.log" 2>&1); then
  deb=$(ls "$pkg"/spooltab_"$version"_*.deb 2>/dev/null | head -n1)
  if [ -n "$deb" ]; then
    contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for f in ./usr/bin/spooltab ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
             ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/icons/hicolor/48x48/apps/$id.png; do
      grep -qx "$f" <<<"$contents" || fail "the package lacks $f"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    for d in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-liberation fonts-symbola qt6-translations-l10n; do
      [[ "$depends" == *"$d"* ]] || fail "the package does not depend on $d: $depends"
    done
  else
    fail "CPack made no spooltab_${version}_*.deb: $(ls "$pkg")"
  fi
else
  cat "$work.cpack.log"
  fail "cpack failed"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: install tree validated and package spooltab_${version} checked"
