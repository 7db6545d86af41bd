# Sourced by the load benchmarks and their tests. pursuit-server and pursuit-bare-server print
# "listening on https://ADDR:PORT" once they accept connections; they are started on port 0,
# and that line says which port they got. Prints the origin, or ends the run with the log.
listening_at() {  # log file
  for _ in $(seq 1 150); do
    local origin
    origin="$(sed -n 's/.*listening on \(https:\/\/[^ ]*\) with.*/\1/p' "$1" 2>/dev/null)"
    if [ -n "$origin" ]; then echo "$origin"; return 0; fi
    sleep 0.2
  done
  echo "$(basename "$0"): no server listening; its log $1 says:" >&2
  cat "$1" >&2
  exit 1
}

# A self-signed certificate for localhost and 127.0.0.1: DIR/cert.pem and DIR/key.pem.
make_certificate() {  # dir
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=localhost -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$1/key.pem" -out "$1/cert.pem" 2>/dev/null
}
