#!/usr/bin/env bash
# Downloads the Debian source package of libdeflate 1.14 (the version of
# Debian 12's libdeflate-dev) into build/downloads/, which the DLL build
# compiles. It asks apt with a private source list and private state, made
# from the Debian archives this machine's apt already uses, so the machine's
# own apt configuration and lists stay as they are. Does nothing when the
# source is already there.
set -euo pipefail

version=1.14-1
upstream=1.14
sha256=89e7df898c37c3427b0f39aadcf733731321a278771d20fc553f92da8d4808ac
root="$(cd "$(dirname "$0")/.." && pwd)"
downloads="$root/build/downloads"
tarball="$downloads/libdeflate_${upstream}.orig.tar.gz"

if [ -f "$tarball" ] && echo "$sha256  $tarball" | sha256sum -c --status; then
  exit 0
fi

state="$(mktemp -d)"
trap 'rm -rf "$state"' EXIT
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$downloads"

# The machine's own entries for Debian 12's main archive, one-line and deb822
# forms, turned into source-package entries with their options and keys.
mkdir -p "$state/parts"
: > "$state/empty.list"
cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
  awk '$1 == "deb" {
         options = ""
         if ($2 ~ /^\[/) { for (i = 2; $i !~ /\]$/; ++i) options = options $i " "
                           options = options $i " "; ++i }
         else i = 2
         if ($(i + 1) == "bookworm") print "deb-src " options $i " bookworm main"
       }' > "$state/parts/machine.list" || true
cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
  awk 'BEGIN { RS = ""; FS = "\n" }
       {
         debs = 0; bookworm = 0; kept = ""
         for (i = 1; i <= NF; ++i) {
           split($i, word, /[ \t]+/); key = tolower(word[1])
           if (key == "types:" && $i ~ /[ \t]deb([ \t]|$)/) debs = 1
           else if (key == "suites:" && $i ~ /[ \t]bookworm([ \t]|$)/) bookworm = 1
           else if (key == "uris:" || key == "signed-by:" || key == "trusted:") kept = kept $i "\n"
         }
         if (debs && bookworm)
           printf "Types: deb-src\nSuites: bookworm\nComponents: main\n%s\n", kept
       }' > "$state/parts/machine.sources" || true
apt_private=(
  -o "Dir::Etc::sourcelist=$state/empty.list" -o "Dir::Etc::sourceparts=$state/parts"
  -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache"
  -o "Dir::State::status=/var/lib/dpkg/status" -o APT::Sandbox::User=root
)
download() {
  apt-get "${apt_private[@]}" -qq update &&
    (cd "$state" && apt-get "${apt_private[@]}" -qq source --download-only "libdeflate=$version")
}
# A mirror of binary packages only has no source package: then Debian's own
# archive is asked.
if ! download; then
  echo "libdeflate ${version}: not found through this machine's sources; trying deb.debian.org" >&2
  rm -f "$state"/parts/*
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main" \
    > "$state/parts/fallback.list"
  download
fi
echo "$sha256  $state/libdeflate_${upstream}.orig.tar.gz" | sha256sum -c --status || {
  echo "libdeflate ${version}: the downloaded source is not the expected one" >&2
  exit 1
}
cp "$state"/libdeflate_"$version".dsc "$state"/libdeflate_"$version".debian.tar.xz "$downloads/"
cp "$state/libdeflate_${upstream}.orig.tar.gz" "$tarball"
echo "libdeflate ${version} source in $downloads"
