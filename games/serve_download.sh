#!/usr/bin/env bash
# Serves a picture on 127.0.0.1 with Python's HTTP server and runs hello twice
# against it: the first run downloads the picture into the game's cache, the
# second reads it from there. hello draws the picture in its top right corner; the
# screenshots of both runs are copied to <build>/download/. The player's folder is a
# temporary one, so nothing else of this stays behind.
# With --https the server speaks TLS with a certificate for localhost signed by a
# CA the script makes (openssl), and hello trusts that CA through SSL_CERT_FILE.
#   games/serve_download.sh [--https] [build folder]   (default: build/release, built first)
set -euo pipefail
cd "$(dirname "$0")/.."

scheme=http
if [ "${1:-}" = "--https" ]; then
  scheme=https
  shift
fi
build=${1:-build/release}
game="$build/games/hello"
if [ $# -eq 0 ]; then
  cmake --preset release > /dev/null
  cmake --build --preset release --target hello_prog mirvo > /dev/null
fi

served=$(mktemp -d)
data=$(mktemp -d)
mkdir "$served/www"
cp games/hello/screenshot.png "$served/www/picture.png"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
if [ "$scheme" = https ]; then
  tls="$served/tls"
  mkdir "$tls"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
    -subj "/CN=Mirvo download test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" -keyout "$tls/ca.key" -out "$tls/ca.pem" 2> /dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
    -keyout "$tls/server.key" -out "$tls/server.csr" 2> /dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    > "$tls/server.ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
    -days 2 -extfile "$tls/server.ext" -out "$tls/server.pem" 2> /dev/null
  cat > "$tls/serve.py" << 'PY'
import functools, http.server, ssl, sys
port, folder, tls = int(sys.argv[1]), sys.argv[2], sys.argv[3]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(tls + "/server.pem", tls + "/server.key")
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
PY
  python3 "$tls/serve.py" "$port" "$served/www" "$tls" 2> "$served/requests.log" > /dev/null &
  host=localhost
  export SSL_CERT_FILE="$tls/ca.pem"
else
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$served/www" 2> "$served/requests.log" > /dev/null &
  host=127.0.0.1
fi
server=$!
cleanup() {
  kill "$server" 2> /dev/null || true
  wait "$server" 2> /dev/null || true
  rm -f "$game/download.url"
  rm -rf "$served" "$data"
}
trap cleanup EXIT

for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2> /dev/null && break
  sleep 0.1
done

echo "$scheme://$host:$port/picture.png" > "$game/download.url"
for run in first second; do
  XDG_DATA_HOME="$data" "$game/mirvo" 60 "user://shots/$run.png" > /dev/null 2>&1
  log=$(ls -t "$data"/Mirvo/Mirvo_Hello/logs/*.log | head -n 1)
  echo "== $run run:"
  grep -E "hello: (HttpRequest|')|HTTP trying|download|cache|Secure connection" "$log" | sed 's/^[0-9]*: \[[^]]*\] //'
done
echo "== cache: $(ls "$data"/Mirvo/Mirvo_Hello/cache)"
echo "== requests the server saw: $(grep -c 'GET /picture.png' "$served/requests.log")"
mkdir -p "$build/download"
cp "$data"/Mirvo/Mirvo_Hello/shots/*.png "$build/download/"
echo "== screenshots with the downloaded picture in the top right corner: $build/download/"
