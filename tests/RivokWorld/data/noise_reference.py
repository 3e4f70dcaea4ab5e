#!/usr/bin/python3
# Made the committed noise_reference.txt once, with numpy's float32 arithmetic
# (every product and sum rounded alone) and Python integers for the hash. It is
# not part of the build: the table only changes if the noise itself does.
#
# Each line: x z seed (float bits and seed in hex), then gradient, fbm with 2
# octaves and fbm with 3 octaves, as float bits in hex.
import numpy as np

f = np.float32
M = 0xFFFFFFFF


def h(x, z, seed):
    v = ((x * 0x8DA6B343) ^ (z * 0xD8163841) ^ (seed * 0xCB1AB31F)) & M
    v ^= v >> 13
    v = (v * 0x5BD1E995) & M
    v ^= v >> 15
    return v


PI = f(3.1415925)
TABLE = []
for j in range(16):
    theta = (f(j) / f(16) * f(2)) * PI
    TABLE.append((f(np.cos(np.float64(theta))), f(np.sin(np.float64(theta)))))


def gradient(x, z, seed):
    fx, fz = np.floor(x), np.floor(z)
    ix, iz = int(fx), int(fz)
    tx, tz = f(x - fx), f(z - fz)
    c00, s00 = TABLE[h(ix, iz, seed) & 15]
    c10, s10 = TABLE[h(ix + 1, iz, seed) & 15]
    c01, s01 = TABLE[h(ix, iz + 1, seed) & 15]
    c11, s11 = TABLE[h(ix + 1, iz + 1, seed) & 15]
    one = f(1)
    q00 = f(c00 * tx) + f(s00 * tz)
    q10 = f(c10 * f(tx - one)) + f(s10 * tz)
    q01 = f(c01 * tx) + f(s01 * f(tz - one))
    q11 = f(c11 * f(tx - one)) + f(s11 * f(tz - one))

    def fade(t):
        return f(f(f(f(f(6) * t) - f(15)) * t) + f(10)) * f(f(t * t) * t)

    u, v = fade(tx), fade(tz)
    a = q00 + u * (q10 - q00)
    b = q01 + u * (q11 - q01)
    r = a + v * (b - a)
    return f(r * f(1.414))


def fbm(x, z, seed, octaves):
    amp, total, weight = f(0.5), f(0), f(0)
    for i in range(octaves):
        n = gradient(x, z, (seed + 101 * i) & M)
        total = total + amp * n
        weight = weight + amp
        amp = amp * f(0.5)
        x, z = (f(x * f(1.6)) - f(z * f(1.2))) + f(3.1), (f(z * f(1.6)) + f(x * f(1.2))) - f(1.7)
    return total / weight


def bits(v):
    return '%08x' % int(np.array([v], dtype=np.float32).view(np.uint32)[0])


rng = np.random.default_rng(20261217)
lines = []
for k in range(300):
    scale = [1.0, 10.0, 300.0, 40000.0][k % 4]
    x = f(rng.uniform(-scale, scale))
    z = f(rng.uniform(-scale, scale))
    seed = int(rng.integers(0, 2**32))
    lines.append(' '.join([bits(x), bits(z), '%08x' % seed, bits(gradient(x, z, seed)),
                           bits(fbm(x, z, seed, 2)), bits(fbm(x, z, seed, 3))]))
with open('noise_reference.txt', 'w') as out:
    out.write('\n'.join(lines) + '\n')
for c, s in TABLE:
    print(float(c).hex(), float(s).hex())
