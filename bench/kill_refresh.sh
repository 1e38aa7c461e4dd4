#!/usr/bin/env bash
# Kills `budgora whoami` (SIGKILL) at random moments while it refreshes an
# expired login, then asks again with the same configuration directory, and
# counts how often the login was lost. A loss counts against the program only
# when the service had already handed out the rotated tokens (a kill before
# that leaves the old ones valid).
#
# usage: bench/kill_refresh.sh   (TRIALS=200 MIN_DELAY_US=2000 MAX_DELAY_US=12000 BUILD_DIR=build/bench)
set -euo pipefail

source "$(dirname "$0")/lib.sh"
bench_init kill_refresh cmake curl jq python3
trials=${TRIALS:-200}
min_delay=${MIN_DELAY_US:-2000}
max_delay=${MAX_DELAY_US:-12000}
bench_build budgora budgora-sandbox
budgora=$build/budgora
bench_sandbox

control() { curl -sS --fail --noproxy 127.0.0.1 -H 'Content-Type: application/json' -d "$2" "$api/__sandbox/$1"; }
export BUDGORA_API_URL="$api" BUDGORA_CLI_CREDENTIAL_STORE=file BUDGORA_NO_AUTO_UPDATE=1
hostport=${api#http://}

lost=0 rotated=0 kept=0 inflight=0
for i in $(seq "$trials"); do
  dir="$work/config-$i"
  mkdir -m 0700 "$dir"
  export BUDGORA_CONFIG_DIR="$dir"
  # An access token that expired a minute ago: the first request refreshes.
  (umask 077 && control tokens '{}' | jq --arg api "$api" '{
      api_url: $api, client_id, access_token, refresh_token,
      access_expires_at: (now - 60 | strftime("%Y-%m-%dT%H:%M:%SZ")),
      stored_at: (now - 3600 | strftime("%Y-%m-%dT%H:%M:%SZ"))}' \
      >"$dir/credentials-${hostport//:/_}.json")
  old_refresh=$(jq -r .refresh_token "$dir"/credentials-*.json)
  before=$(curl -sS --noproxy 127.0.0.1 "$api/__sandbox/log?method=POST&path=/api/v1/oauth/token" | jq '[.items[] | select(.status == 200)] | length')
  # Chosen before the start, so that nothing slow runs between it and the kill.
  delay=$(printf '0.%06d' $((min_delay + (RANDOM * 32768 + RANDOM) % (max_delay - min_delay))))
  "$budgora" whoami >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  after=$(curl -sS --noproxy 127.0.0.1 "$api/__sandbox/log?method=POST&path=/api/v1/oauth/token" | jq '[.items[] | select(.status == 200)] | length')
  served=$((after > before ? 1 : 0))
  # Whether the rotated tokens reached the disk: the record, or a whole
  # temporary record beside it that the kill kept from its rename.
  ondisk=0
  for f in "$dir"/credentials-*.json "$dir"/credentials-*.json.tmp; do
    [ -f "$f" ] && [ "$(jq -r '.refresh_token // ""' "$f" 2>/dev/null)" != "$old_refresh" ] &&
      jq -e . "$f" >/dev/null 2>&1 && ondisk=1
  done
  if "$budgora" whoami >/dev/null 2>&1; then
    kept=$((kept + 1))
  elif [ "$served" -eq 1 ] && [ "$ondisk" -eq 1 ]; then
    lost=$((lost + 1))
  elif [ "$served" -eq 1 ]; then
    inflight=$((inflight + 1))
  fi
  rotated=$((rotated + served))
done
echo "$trials kills: login kept $kept; rotated by the service before the kill $rotated;"
echo "lost with the new tokens on disk $lost (the goal: 0); lost with the tokens still in flight $inflight"
