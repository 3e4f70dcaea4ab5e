#!/usr/bin/env python3
"""Computes the golden copies of one seeded scatter, straight from the rules
of the generator and its draws, to pin MapPropsCopies.SeededScatterGolden.

The scatter: centre (200, -100) m, radius 40 m, 6 copies, seed 2026, scale
[0.5, 1.5]; placement scale 2; vary scale [0.8, 1.2] and tints
accent ["#102030", "#405060"], paint ["#ff0000", "#00ff00", "#0000ff"].
The world halves every map point (a metre is 0.5 world units); the road is
the strip |y - (-50)| < 8 in world units, so some tries are thrown away.

Single-precision results are rounded from exact double operations, which is
the same as doing the one operation in single precision.
"""
import math
import struct

MASK = (1 << 64) - 1
GAMMA = 0x9E3779B97F4A7C15


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Rng:
    def __init__(self, seed):
        self.state = (seed + GAMMA) & MASK

    def next(self):
        self.state = (self.state + GAMMA) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        while True:
            m = self.next() * n
            if (m & MASK) >= ((1 << 64) - n) % n:
                return m >> 64

    def half_open(self, a, b):
        while True:
            u = f32((self.next() & 0xFFFFFF) / 2 ** 24)
            v = f32(a + f32(f32(b - a) * u))
            if v != b:
                return v

    def closed_raw(self):
        while True:
            m = (self.next() & 0xFFFFFFFF) * ((1 << 24) + 1)
            if (m & 0xFFFFFFFF) >= 0xFFFF01:
                return m >> 32

    def closed(self, a, b):
        r = self.closed_raw()
        if r == 1 << 24:
            return b
        return f32(f32(f32(b - a) * f32(r / 2 ** 24)) + a)


def lit(x):
    """A C++ single-precision hexadecimal literal."""
    mantissa, exponent = x.hex().split("p")
    return mantissa.rstrip("0").rstrip(".") + "p" + exponent + "f"


TURN = f32(6.283185)
vary_scale = (f32(0.8), f32(1.2))
tints = [("accent", ["#102030", "#405060"]), ("paint", ["#ff0000", "#00ff00", "#0000ff"])]


def world(x, y):
    return f32(x * 0.5), f32(y * 0.5)


w0 = world(0, 0)
w1 = world(1000, 0)
dx, dy = f32(w1[0] - w0[0]), f32(w1[1] - w0[1])
metre = max(f32(f32(math.sqrt(f32(f32(dx * dx) + f32(dy * dy)))) / 1000), f32(0.000001))
c = world(200, -100)
R = f32(metre * f32(40))

rng = Rng(2026)
count, added = 6, 0
for t in range(8 * count):
    if added == count:
        break
    theta = rng.half_open(0, TURN)
    r = rng.closed_raw()
    yaw = rng.half_open(0, TURN)
    k = rng.closed(f32(0.5), f32(1.5))
    k = f32(k * f32(2))
    k = f32(k * rng.closed(*vary_scale))
    drawn = {name: colours[rng.below(len(colours))] for name, colours in tints}
    rho = f32(R * f32(math.sqrt(f32(r / 2 ** 24))))
    x = f32(c[0] + f32(f32(math.cos(theta)) * rho))
    y = f32(c[1] + f32(f32(math.sin(theta)) * rho))
    on_road = abs(y - (-50)) < 8
    print(f"  // try {t}: {'thrown away on the road' if on_road else 'kept'}")
    if on_road:
        continue
    added += 1
    print(f"  {{{lit(x)}, {lit(y)}, {lit(yaw)}, {lit(k)}, \"{drawn['accent']}\", \"{drawn['paint']}\"}},")
