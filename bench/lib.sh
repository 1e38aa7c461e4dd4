# What every benchmark script does first, sourced by them (never run):
#   bench_init NAME TOOL...   root, build dir and a scratch dir removed on exit;
#                             stops when a tool is missing
#   bench_build TARGET...     configures the bench build once, builds the targets
#   bench_sandbox             starts budgora-sandbox (auto-approve, a free port);
#                             sets $api, stopped on exit
#   bench_login               signs budgora in to it (file store) and writes the
#                             token as a header for curl in $work/headers
#   bench_nginx ROOT [DIRECTIVE...]
#                             serves ROOT from a local nginx (the directives go
#                             in its server block), stopped on exit; moves the
#                             login and $api (and BUDGORA_API_URL) over to it
# shellcheck shell=bash

bench_name=""
sandbox_pid=""
nginx_pid=""

bench_cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  if [ -n "$sandbox_pid" ]; then
    kill "$sandbox_pid" 2>/dev/null || true
    wait "$sandbox_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

bench_init() {
  bench_name=$1
  shift
  here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
  root=$(dirname "$here")
  build=${BUILD_DIR:-$root/build/bench}
  work=$(mktemp -d)
  trap bench_cleanup EXIT
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      { echo "$bench_name: $tool is missing (scripts/bootstrap)" >&2; exit 1; }
  done
}

bench_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DBUDGORA_BENCH=ON -DBUDGORA_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target "$@" >/dev/null
}

bench_sandbox() {
  "$build/sandbox/budgora-sandbox" --auto-approve --port 0 >"$work/sandbox.out" 2>"$work/sandbox.err" &
  sandbox_pid=$!
  api=""
  for _ in $(seq 100); do
    api=$(sed -n 's/^listening on //p' "$work/sandbox.out")
    [ -n "$api" ] && break
    kill -0 "$sandbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$api" ] ||
    { echo "$bench_name: the sandbox did not start" >&2; cat "$work/sandbox.err" >&2; exit 1; }
}

# A login without the browser: a fresh grant from the sandbox's control
# surface, written where the file store looks for the login of this API URL
# (host and port, with ":" as "_"), 0600 in a 0700 directory. Exports what
# budgora needs to use it; $work/headers holds the same bearer token for curl.
bench_login() {
  mkdir -m 0700 "$work/config"
  export BUDGORA_API_URL="$api" BUDGORA_CONFIG_DIR="$work/config"
  export BUDGORA_CLI_CREDENTIAL_STORE=file BUDGORA_NO_AUTO_UPDATE=1
  local hostport=${api#http://}
  (umask 077 && curl -sS --fail --noproxy 127.0.0.1 -H 'Content-Type: application/json' -d '{}' \
    "$api/__sandbox/tokens" | jq --arg api "$api" '{
      api_url: $api, client_id, access_token, refresh_token,
      access_expires_at: (now + .expires_in | strftime("%Y-%m-%dT%H:%M:%SZ")),
      stored_at: (now | strftime("%Y-%m-%dT%H:%M:%SZ"))}' \
    >"$work/config/credentials-${hostport//:/_}.json")
  local token
  token=$(jq -r .access_token "$work"/config/credentials-*.json)
  (umask 077 && printf 'Authorization: Bearer %s\n' "$token" >"$work/headers")
}

bench_nginx() {
  local docs=$1
  shift
  command -v nginx >/dev/null || "$root/scripts/bootstrap" nginx >&2
  command -v nginx >/dev/null || { echo "$bench_name: nginx is missing" >&2; exit 1; }
  mkdir -p "$work/nginx"
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  {
    cat <<CONF
daemon off;
user root;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events {}
http {
  access_log off;
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx; fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:$port;
    root $docs;
CONF
    printf '    %s\n' "$@"
    printf '  }\n}\n'
  } >"$work/nginx/nginx.conf"
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
  nginx_pid=$!
  local served="http://127.0.0.1:$port" hostport=${api#http://}
  for _ in $(seq 100); do curl -s -o /dev/null --noproxy 127.0.0.1 "$served/" && break; sleep 0.1; done
  # The login of the sandbox, under the name of nginx's address.
  (umask 077 && jq --arg api "$served" '.api_url = $api' \
    "$work/config/credentials-${hostport//:/_}.json" >"$work/config/credentials-127.0.0.1_$port.json")
  api=$served
  export BUDGORA_API_URL=$api
}
