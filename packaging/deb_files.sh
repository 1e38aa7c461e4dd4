#!/usr/bin/env bash
# Writes what the Debian package ships besides the program, from the program
# itself: the man pages and the completion scripts come from its command tree,
# so they can never describe another version of it.
#
# usage: deb_files.sh PROGRAM OUTDIR VERSION SOURCE_DIR
set -euo pipefail
program=$1 out=$2 version=$3 src=$4

rm -rf "$out"
mkdir -p "$out/man1" "$out/doc" "$out/share"
# One date for every page and the changelog, so that two builds of one commit
# give the same package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
# The tree is built in a fresh environment: no auto-update, no colour.
env -i PATH=/usr/bin:/bin HOME="$out" BUDGORA_NO_AUTO_UPDATE=1 "$program" __man "$out/man1"
gzip -9n "$out"/man1/*.1
for sh in bash zsh fish; do
  env -i PATH=/usr/bin:/bin HOME="$out" BUDGORA_NO_AUTO_UPDATE=1 "$program" completion "$sh" \
    >"$out/completion.$sh"
done

cp "$src/packaging/copyright" "$out/doc/copyright"
when=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
cat >"$out/doc/changelog" <<LOG
budgora ($version) stable; urgency=medium

  * Release $version.

 -- Budgora <cli@budgora.com>  $when
LOG
gzip -9n "$out/doc/changelog"
# Tells the program that dpkg owns it, so it never replaces itself.
printf 'This file tells budgora that it was installed by its Debian package.\n' \
  >"$out/share/packaged"
touch "$out/stamp"
