#!/usr/bin/env bash
# Installs this build into a temporary prefix and checks what a desktop
# reads: the binary, the desktop entry and the AppStream metadata (both
# validated), the icon in every size, the ".spool" file type and the
# application a desktop opens it with; then builds the Debian package with
# CPack and checks its contents and dependencies.
# Usage: check_install.sh BUILD_DIR WORK_DIR APP_ID VERSION SOURCE_DIR
set -uo pipefail
build=$1 work=$2 id=$3 version=$4 source=$5
for tool in desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps identify xdg-mime gio update-mime-database; do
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
  grep -qx "Exec=spooltab %f" "$desktop" || fail "the desktop entry does not start spooltab on a file"
  grep -qx "MimeType=application/x-spooltab-spool;text/plain;" "$desktop" ||
    fail "the desktop entry does not offer to open spools and text files"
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

# The file type, as a desktop sees it through the installed prefix alone
# (GLib's reader of the shared MIME database, as GNOME's and Xfce's file
# managers use it): a ".spool" whatever its bytes, and spooltab the
# application that opens it and is offered for text files.
spool="$work/sample.spool"
printf 'LEAD\003\000\000\000A=1\002\000\000\000ab' >"$spool"
desktop_env=(env XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$share" XDG_DATA_DIRS="$share"
             XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config")
[ -s "$share/mime/packages/$id.xml" ] || fail "no shared MIME type at share/mime/packages/$id.xml"
got=$("${desktop_env[@]}" xdg-mime query filetype "$spool" 2>&1)
[ "$got" = "application/x-spooltab-spool" ] || fail "xdg-mime query filetype on a .spool gave: $got"
for type in application/x-spooltab-spool text/plain; do
  got=$("${desktop_env[@]}" xdg-mime query default "$type" 2>&1)
  [ "$got" = "$id.desktop" ] || fail "xdg-mime query default $type gave: $got"
done

# The package, from the same build: its files and what it depends on.
pkg="$work/package"
mkdir -p "$pkg"
if (cd "$build" && cpack -G DEB -B "$pkg" >"$work.cpack.log" 2>&1); then
  deb=$(ls "$pkg"/spooltab_"$version"_*.deb 2>/dev/null | head -n1)
  if [ -n "$deb" ]; then
    contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for f in ./usr/bin/spooltab ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
             ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/icons/hicolor/48x48/apps/$id.png \
             ./usr/share/mime/packages/$id.xml; do
      grep -qx "$f" <<<"$contents" || fail "the package lacks $f"
    done
    # The caches are the system's, rebuilt by the triggers of
    # shared-mime-info and desktop-file-utils on these folders.
    for f in ./usr/share/mime/mime.cache ./usr/share/mime/globs2 ./usr/share/applications/mimeinfo.cache; do
      grep -qx "$f" <<<"$contents" && fail "the package carries the cache $f"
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
