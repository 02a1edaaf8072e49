#!/bin/sh
# Prints the update feed item of a portable archive, signed with the update key:
#   packaging/sign-update.sh <archive> <channel> <url> <private-key.pem>
# <channel> is "" for the default channel, else "beta" or "rc". The version,
# build and platform are the archive's own (share/pellowmar/release.json), so
# an archive cannot be signed under another release's name. The item carries
# two signatures: "releaseSignature" over the release message (what the app
# checks), and "signature" over the archive's bytes alone, which versions of the
# app from before the release message check; it lets them update to this one.
set -eu

fail() {
  echo "sign-update.sh: $*" >&2
  exit 2
}

[ $# -eq 4 ] || fail "usage: sign-update.sh <archive> <channel> <url> <private-key.pem>"
archive=$1
channel=$2
url=$3
key=$4
case $channel in
  "" | beta | rc) ;;
  *) fail "the channel is \"\", beta or rc, not $channel" ;;
esac
case $url in
  https://*) ;;
  *) fail "the archive's address must be https" ;;
esac
case $url in
  *[\"\\]*) fail "the address holds a quote or a backslash" ;;
esac

release=$(tar -xzOf "$archive" --wildcards '*/share/pellowmar/release.json') ||
  fail "$archive is not a portable archive of pellowmar"
field() {
  printf '%s\n' "$release" | sed -n "s/.*\"$1\": *\"\([^\"]*\)\".*/\1/p"
}
version=$(field version)
build=$(field build)
platform=$(field platform)
[ -n "$version" ] && [ -n "$build" ] && [ -n "$platform" ] || fail "the archive's release file is incomplete"
size=$(stat -c %s "$archive")
sha256=$(sha256sum "$archive" | cut -d ' ' -f 1)

message=$(mktemp)
trap 'rm -f "$message"' EXIT
printf 'pellowmar-update-1\nversion=%s\nbuild=%s\nchannel=%s\nplatform=%s\nsize=%s\nsha256=%s\n' \
  "$version" "$build" "$channel" "$platform" "$size" "$sha256" >"$message"
release_signature=$(openssl pkeyutl -sign -inkey "$key" -rawin -in "$message" | base64 -w 0)
signature=$(openssl pkeyutl -sign -inkey "$key" -rawin -in "$archive" | base64 -w 0)

printf '{"version":"%s","build":"%s","channel":"%s","platform":"%s","size":%s,"sha256":"%s","url":"%s","signature":"%s","releaseSignature":"%s"}\n' \
  "$version" "$build" "$channel" "$platform" "$size" "$sha256" "$url" "$signature" "$release_signature"
