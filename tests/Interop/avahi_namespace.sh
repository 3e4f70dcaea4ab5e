#!/usr/bin/env bash
# Runs the live DNS-SD browser and publisher tests against a real Avahi
# daemon in private network, mount and PID namespaces, so nothing reaches
# the machine's own network or bus and every daemon ends with the
# namespace. Exit 77 (skip) when not root, when the namespaces cannot be
# made or the daemons are not up within 5 s.
set -u
tests_binary="$1"

skip() { echo "SKIPPED: $*"; exit 77; }

if [ "$(id -u)" -ne 0 ]; then skip "needs root to make namespaces"; fi
for tool in unshare ip dbus-daemon avahi-daemon avahi-publish; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
unshare --net --mount --pid --fork true 2>/dev/null || skip "namespaces cannot be made here"

if [ "${RIVOK_AVAHI_INNER:-}" != 1 ]; then
  RIVOK_AVAHI_INNER=1 exec unshare --net --mount --pid --fork "$0" "$@"
fi

# From here on: PID 1 of the new namespace.
mount --make-rprivate / 2>/dev/null
mount -t tmpfs tmpfs /run || skip "no private /run"
mkdir -p /run/dbus /run/avahi-daemon
ip link set lo up || skip "no loopback"
# The kernel may lack the dummy link type; a veth pair gives multicast links.
ip link add rivok0 type veth peer name rivok1 || skip "no veth links"
ip addr add 10.77.0.1/24 dev rivok0 && ip addr add 10.77.0.2/24 dev rivok1
ip link set rivok0 up && ip link set rivok1 up || skip "links do not come up"

dbus-daemon --system --fork --nopidfile || skip "the system bus did not start"
daemon_up() { avahi-daemon --check 2>/dev/null && [ -S /run/dbus/system_bus_socket ]; }

# First a bus without the daemon: the browser must wait, and find the daemon
# the test then starts.
start_daemon="avahi-daemon --no-drop-root --no-chroot --no-rlimits -D >/dev/null 2>&1"
RIVOK_AVAHI_LIVE=1 RIVOK_AVAHI_DAEMON="$start_daemon" "$tests_binary" \
  --gtest_filter='AvahiServiceBrowserLiveTest.WaitsForADaemon*' 2>&1 || exit 1
daemon_up || eval "$start_daemon"
up=0
for _ in $(seq 50); do
  if daemon_up; then up=1; break; fi
  sleep 0.1
done
[ "$up" = 1 ] || skip "the daemons were not up within 5 s"

avahi-publish -s "KICKR Test 1A2B" _wahoo-fitness-tnp._tcp 36866 "ble-service-uuids=0x1826,180d" >/dev/null 2>&1 &
avahi-publish -s "obc-7F" _openbikecontrol._tcp 36867 "name=Left Click – bar" "version=1" "bare" >/dev/null 2>&1 &

RIVOK_AVAHI_LIVE=1 "$tests_binary" \
  --gtest_filter='AvahiServiceBrowserLiveTest.ListsPublished*:AvahiServicePublisherLiveTest.*' 2>&1 || exit 1

# Mesh nodes on the veth links: they find each other, and a peer announced
# here (nobody listens but the test) is greeted at its "e" endpoint.
command -v avahi-browse >/dev/null 2>&1 || skip "avahi-browse is not installed"
# A default route, as on a real network: without one the nodes count as offline.
ip route add default dev rivok0 || skip "no default route"
avahi-publish -s "rivok-peer-lab" _rivok._udp 45000 "n=rivok-lan" "v=2" "p=45000" "e=10.77.0.2:45000" \
  >/dev/null 2>&1 &
RIVOK_AVAHI_LIVE=1 "$tests_binary" --gtest_filter='MeshLocalDiscoveryLiveTest.*' 2>&1
