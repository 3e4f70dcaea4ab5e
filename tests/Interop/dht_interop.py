#!/usr/bin/env python3
"""Interop of our DHT client with libtorrent's, on loopback only.

Two libtorrent sessions listen on 127.0.1.1 and 127.0.1.2 (every 127.0.0.0/8
address binds on Linux without set-up), each bootstrapping from the other
alone, with local discovery, UPnP and NAT-PMP off, so nothing leaves
loopback. Our probe (argv[1]) bootstraps from both and announces under
SHA-1 of "rivoknet/interop/net". Passes when libtorrent's dht_get_peers sees
the probe and the probe's lookup finds a libtorrent DHT announce.

The Python binding of libtorrent 2.0.8 does not expose the flags argument
that session.dht_announce requires, so the announce comes from a magnet
torrent of that info-hash added to the first session: libtorrent announces
it to the DHT itself, and force_dht_announce repeats that.

Exits 77 (CTest's skip code) when libtorrent's Python module is missing.
"""

import hashlib
import os
import select
import subprocess
import sys
import tempfile
import time

try:
    import libtorrent as lt
except ImportError as error:
    print(f"skipped: import libtorrent failed ({error}); install python3-libtorrent")
    sys.exit(77)

DEADLINE_SECONDS = 30
INFO_HASH = hashlib.sha1(b"rivoknet/interop/net").digest()


def make_session(address, other=None):
    settings = {
        "listen_interfaces": f"{address}:0",
        "outgoing_interfaces": address,
        "enable_dht": True,
        "enable_lsd": False,
        "enable_upnp": False,
        "enable_natpmp": False,
        "dht_restrict_routing_ips": False,
        "dht_restrict_search_ips": False,
        "dht_bootstrap_nodes": other or "",
        "alert_mask": lt.alert.category_t.dht_notification
        | lt.alert.category_t.dht_operation_notification
        | lt.alert.category_t.status_notification
        | lt.alert.category_t.error_notification,
    }
    return lt.session(settings)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    print(f"timed out waiting for {what}")
    return False


def main():
    probe_path = sys.argv[1]
    a = make_session("127.0.1.1")
    b = make_session("127.0.1.2")
    if not wait_for(lambda: a.listen_port() and b.listen_port(), 10, "the sessions to listen"):
        return 1
    port_a, port_b = a.listen_port(), b.listen_port()
    a.apply_settings({"dht_bootstrap_nodes": f"127.0.1.2:{port_b}"})
    b.apply_settings({"dht_bootstrap_nodes": f"127.0.1.1:{port_a}"})
    print(f"libtorrent {lt.__version__} on 127.0.1.1:{port_a} and 127.0.1.2:{port_b}")
    params = lt.add_torrent_params()
    params.info_hashes = lt.info_hash_t(lt.sha1_hash(INFO_HASH))
    params.save_path = tempfile.mkdtemp(prefix="rivok-dht-interop-")
    params.flags &= ~(lt.torrent_flags.paused | lt.torrent_flags.auto_managed)
    torrent = a.add_torrent(params)

    probe = subprocess.Popen(
        [probe_path, str(DEADLINE_SECONDS + 30), INFO_HASH.hex(), f"127.0.1.1:{port_a}", f"127.0.1.2:{port_b}"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    probe_port = None
    probe_found = set()
    libtorrent_found = set()
    announced = False
    try:
        deadline = time.monotonic() + DEADLINE_SECONDS
        next_ask = 0.0
        while time.monotonic() < deadline:
            ready, _, _ = select.select([probe.stdout], [], [], 0.1)
            if ready:
                line = probe.stdout.readline()
                if not line:
                    print("the probe ended early")
                    return 1
                kind, _, value = line.strip().partition(" ")
                if kind == "PORT":
                    probe_port = int(value)
                elif kind == "PEER":
                    probe_found.add(value)
                elif kind == "ANNOUNCED":
                    announced = True
            now = time.monotonic()
            if now >= next_ask:
                next_ask = now + 1.0
                torrent.force_dht_announce()
                b.dht_get_peers(lt.sha1_hash(INFO_HASH))
            for session in (a, b):
                for alert in session.pop_alerts():
                    if isinstance(alert, lt.dht_get_peers_reply_alert):
                        for address, port in alert.peers():
                            libtorrent_found.add((address, port))
            sees_probe = probe_port is not None and any(
                port == probe_port and address.startswith("127.") for address, port in libtorrent_found)
            probe_sees = any(peer.startswith("127.0.1.1:") for peer in probe_found)
            if sees_probe and probe_sees:
                print(f"ok: libtorrent found the probe at port {probe_port};"
                      f" the probe found {sorted(probe_found)}")
                return 0
        print(f"failed: probe port {probe_port}, probe announced: {announced},"
              f" probe found {sorted(probe_found)}, libtorrent found {sorted(libtorrent_found)}")
        return 1
    finally:
        probe.stdin.close()
        try:
            probe.wait(timeout=5)
        except subprocess.TimeoutExpired:
            probe.kill()
            probe.wait()


if __name__ == "__main__":
    sys.exit(main())
