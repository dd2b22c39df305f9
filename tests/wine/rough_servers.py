#!/usr/bin/env python3
"""Rough servers on loopback for the Win32Http review probes.
Writes the ports as shell assignments to DIR/ports.env and each server's request lines to DIR/*.log.
  good    TLS (cert of the good CA), keep-alive HTTP/1.1; logs "conn N: REQUEST LINE"
  rogue   TLS (cert of the rogue CA), same, logs to rogue.log
  mitm    TCP: the first connection is relayed to good, every later one to rogue
  mitmclose  TCP: relays to good, but closes the client side as soon as the first HTTP answer record
          has passed (TLS record layer parsed); later connections go to rogue
  drip    TLS (good CA): answers the status line, then one header byte every 250 ms, forever
  silent  TCP: accepts and never says anything (a handshake that never comes)
  slowhs  TCP: relays to good, server-to-client one byte every 20 ms (a handshake that drips)
"""
import os, socket, ssl, sys, threading, time, itertools

D = sys.argv[1]
CERTS = sys.argv[2]
BODY = b'{"issue":"20261222-0001","code":"1,2,3,4,5","opendate":"2026-12-22 00:01:00"}'
lock = threading.Lock()

def log(name, line):
    with lock:
        with open(os.path.join(D, name + ".log"), "a") as f:
            f.write(line + "\n")

def listener():
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(64)
    return s

def ctx(who):
    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    c.load_cert_chain(os.path.join(CERTS, who + "-srv.pem"), os.path.join(CERTS, who + "-srv.key"))
    return c

def http_server(name, who):
    s = listener()
    c = ctx(who)
    counter = itertools.count(1)
    def serve(raw, n):
        try:
            conn = c.wrap_socket(raw, server_side=True)
        except Exception as e:
            log(name, f"conn {n}: handshake failed {e!r}")
            return
        log(name, f"conn {n}: handshake ok")
        buf = b""
        try:
            while True:
                while b"\r\n\r\n" not in buf:
                    d = conn.recv(4096)
                    if not d:
                        log(name, f"conn {n}: closed by client")
                        return
                    buf += d
                head, buf = buf.split(b"\r\n\r\n", 1)
                lines = head.split(b"\r\n")
                log(name, f"conn {n}: {lines[0].decode('latin1')}")
                for h in lines[1:]:
                    log(name, f"conn {n}:   {h.decode('latin1')}")
                verb = lines[0].split(b" ")[0]
                resp = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n" % len(BODY)
                conn.sendall(resp + (b"" if verb == b"HEAD" else BODY))
        except Exception as e:
            log(name, f"conn {n}: error {e!r}")
    def loop():
        while True:
            raw, _ = s.accept()
            threading.Thread(target=serve, args=(raw, next(counter)), daemon=True).start()
    threading.Thread(target=loop, daemon=True).start()
    return s.getsockname()[1]

def pipe(src, dst, delay=0.0, on_record=None):
    try:
        while True:
            d = src.recv(1 if delay else 65536)
            if not d:
                break
            if on_record:
                if on_record(d):
                    dst.sendall(d)
                    break
            dst.sendall(d)
            if delay:
                time.sleep(delay)
    except Exception:
        pass
    for x in (src, dst):
        try:
            x.shutdown(socket.SHUT_RDWR)
        except Exception:
            pass

def relay_server(name, pick, delay=0.0, close_after_answer=False):
    s = listener()
    counter = itertools.count(1)
    def serve(raw, n):
        port = pick(n)
        log(name, f"conn {n}: to port {port}")
        up = socket.create_connection(("127.0.0.1", port))
        state = {"c2s_app": 0, "s2c_after": 0, "buf": b""}
        def c2s(d):
            # count client application-data records (0x17) by the record headers
            i = 0
            data = d
            while i + 5 <= len(data):
                t = data[i]; ln = int.from_bytes(data[i+3:i+5], "big")
                if t == 0x17:
                    state["c2s_app"] += 1
                i += 5 + ln
            return False
        def s2c(d):
            state["buf"] += d
            buf = state["buf"]
            while len(buf) >= 5:
                t = buf[0]; ln = int.from_bytes(buf[3:5], "big")
                if len(buf) < 5 + ln:
                    break
                buf = buf[5 + ln:]
                # TLS 1.3: the client's Finished is its first 0x17 record, the request its second;
                # TLS 1.2: the request is its first 0x17 record.
                if t == 0x17 and state["c2s_app"] >= 1 and n == 1:
                    state["s2c_after"] += 1
            state["buf"] = buf
            return close_after_answer and n == 1 and state["s2c_after"] >= 1 and state["c2s_app"] >= 2
        threading.Thread(target=pipe, args=(raw, up, 0.0, c2s if close_after_answer else None), daemon=True).start()
        threading.Thread(target=pipe, args=(up, raw, delay, s2c if close_after_answer else None), daemon=True).start()
    def loop():
        while True:
            raw, _ = s.accept()
            threading.Thread(target=serve, args=(raw, next(counter)), daemon=True).start()
    threading.Thread(target=loop, daemon=True).start()
    return s.getsockname()[1]

def drip_server():
    s = listener()
    c = ctx("good")
    def serve(raw):
        try:
            conn = c.wrap_socket(raw, server_side=True)
            buf = b""
            while b"\r\n\r\n" not in buf:
                d = conn.recv(4096)
                if not d:
                    return
                buf += d
            log("drip", "request: " + buf.split(b"\r\n")[0].decode("latin1"))
            conn.sendall(b"HTTP/1.1 200 OK\r\nX-Slow: ")
            t0 = time.time()
            while True:
                conn.sendall(b"a")
                time.sleep(0.25)
                if time.time() - t0 > 60:
                    return
        except Exception as e:
            log("drip", f"ended {e!r}")
    def loop():
        while True:
            raw, _ = s.accept()
            threading.Thread(target=serve, args=(raw,), daemon=True).start()
    threading.Thread(target=loop, daemon=True).start()
    return s.getsockname()[1]

def silent_server():
    s = listener()
    held = []
    def loop():
        while True:
            raw, _ = s.accept()
            held.append(raw)
            log("silent", "accepted")
    threading.Thread(target=loop, daemon=True).start()
    return s.getsockname()[1]

good = http_server("good", "good")
rogue = http_server("rogue", "rogue")
mitm = relay_server("mitm", lambda n: good if n == 1 else rogue)
mitmclose = relay_server("mitmclose", lambda n: good if n == 1 else rogue, close_after_answer=True)
drip = drip_server()
silent = silent_server()
slowhs = relay_server("slowhs", lambda n: good, delay=0.02)
with open(os.path.join(D, "ports.env"), "w") as f:
    for k, v in dict(good=good, rogue=rogue, mitm=mitm, mitmclose=mitmclose, drip=drip, silent=silent, slowhs=slowhs).items():
        f.write(f"TESSALY_ROUGH_{k.upper()}_PORT={v}\n")
print("ready", flush=True)
while True:
    time.sleep(3600)
