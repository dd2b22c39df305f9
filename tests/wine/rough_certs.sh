#!/usr/bin/env bash
# Two CAs: "good" (handed to Win32Http as caFile) and "rogue" (a MITM's own, trusted by nobody).
set -euo pipefail
d="$1"; mkdir -p "$d"; cd "$d"
for who in good rogue; do
  openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=rough-$who-ca" -days 3 \
     -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
     -keyout $who-ca.key -out $who-ca.pem >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout $who-srv.key -out $who-srv.csr >/dev/null 2>&1
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' > ext.cnf
  openssl x509 -req -in $who-srv.csr -CA $who-ca.pem -CAkey $who-ca.key -CAcreateserial -days 2 \
     -extfile ext.cnf -out $who-srv.pem >/dev/null 2>&1
done
echo ok
