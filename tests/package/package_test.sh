#!/usr/bin/env bash
# The Debian package, as a user gets it: built with the package target,
# unpacked into a scratch root, its program run from there, its file list
# checked, and lintian run on it.
#
# usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
deb="$build/budgora_${version}_amd64.deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
bad() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --build "$build" --target package >"$work/build.log" 2>&1 || {
  cat "$work/build.log" >&2
  exit 1
}
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }

root="$work/root"
dpkg-deb -x "$deb" "$root"
prog="$root/usr/bin/budgora"
export HOME="$work/home" BUDGORA_CONFIG_DIR="$work/config"
unset BUDGORA_NO_AUTO_UPDATE NO_COLOR CLICOLOR_FORCE

# The program runs from the unpacked tree and knows a package owns it.
got=$("$prog" version)
[ "$got" = "budgora $version (linux/amd64)" ] || bad "version printed: $got"
status=$("$prog" version --json | jq -r .auto_update)
[ "$status" = "off: managed install" ] || bad "auto_update is: $status"
"$prog" --help >"$work/help" || bad "--help failed"
grep -q '^Usage:' "$work/help" || bad "--help has no usage"
for sh in bash zsh fish; do
  "$prog" completion "$sh" >"$work/completion.$sh" || bad "completion $sh failed"
done
cmp -s "$work/completion.bash" "$root/usr/share/bash-completion/completions/budgora" ||
  bad "the bash completion file is not what the program prints"
cmp -s "$work/completion.zsh" "$root/usr/share/zsh/vendor-completions/_budgora" ||
  bad "the zsh completion file is not what the program prints"
cmp -s "$work/completion.fish" "$root/usr/share/fish/vendor_completions.d/budgora.fish" ||
  bad "the fish completion file is not what the program prints"

# The file list: the program, the completion files, the documentation, and a
# man page for each page the program's tree has.
"$prog" __man "$work/man"
{
  echo ./usr/bin/budgora
  echo ./usr/share/bash-completion/completions/budgora
  echo ./usr/share/budgora/packaged
  echo ./usr/share/doc/budgora/changelog.gz
  echo ./usr/share/doc/budgora/copyright
  echo ./usr/share/fish/vendor_completions.d/budgora.fish
  for page in "$work"/man/*.1; do echo "./usr/share/man/man1/$(basename "$page").gz"; done
  echo ./usr/share/zsh/vendor-completions/_budgora
} | LC_ALL=C sort >"$work/want"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort >"$work/have"
diff -u "$work/want" "$work/have" >&2 || bad "the package's files differ from the list"
[ -f "$work/man/budgora-expenses.1" ] || bad "no page for the expenses group"

# Dependencies: what it links and what it opens, not the archive library that
# only a self-update would load.
depends=$(dpkg-deb -f "$deb" Depends)
for want in libcurl4 libsecret-1-0 libc6; do
  [[ "$depends" == *"$want "* ]] || bad "Depends lacks $want: $depends"
done
[[ "$depends" != *libarchive* ]] || bad "Depends names libarchive: $depends"

# Every page renders without a warning.
for page in "$root"/usr/share/man/man1/*.gz; do
  out=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || bad "man -l $(basename "$page"): $out"
done

lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
if grep -E '^E: ' "$work/lintian" >&2; then bad "lintian reports errors"; fi

[ "$failures" -eq 0 ] || exit 1
echo "package ok: $deb"
