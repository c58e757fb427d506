// Meshes written as a scene's per-model "box" and "shape", for the page's tests and its
// benchmark: positions as 16-bit steps across the box, indices 16-bit up to 65,536 vertices and
// 32-bit past that, both little-endian in base64.
'use strict';

// The box around points ([x, y, z] each) and the "shape" of the mesh they make with triangles
// ([a, b, c] each, counter-clockwise seen from outside).
function encodeShape(points, triangles) {
    const min = [0, 1, 2].map((c) => points.reduce((m, p) => Math.min(m, p[c]), Infinity));
    const max = [0, 1, 2].map((c) => points.reduce((m, p) => Math.max(m, p[c]), -Infinity));
    const positions = Buffer.alloc(6 * points.length);
    points.forEach((p, i) => p.forEach((v, c) => positions.writeUInt16LE(
        max[c] > min[c] ? Math.round((v - min[c]) / (max[c] - min[c]) * 65535) : 0, 6 * i + 2 * c)));
    const size = points.length <= 65536 ? 2 : 4;
    const indices = Buffer.alloc(3 * size * triangles.length);
    triangles.flat().forEach((v, k) => (size === 2 ? indices.writeUInt16LE(v, 2 * k) : indices.writeUInt32LE(v, 4 * k)));
    return {
        box: { min, max },
        shape: { vertices: points.length, triangles: triangles.length, positions: positions.toString('base64'),
            indices: indices.toString('base64') },
    };
}

// A tetrahedron with its right angle at the origin, legs a long.
const tetrahedron = (a) => ({
    points: [[0, 0, 0], [a, 0, 0], [0, a, 0], [0, 0, a]],
    triangles: [[0, 2, 1], [0, 1, 3], [0, 3, 2], [1, 2, 3]],
});

// A double pyramid: six points at a from the origin along the axes, eight triangles.
const octahedron = (a) => ({
    points: [[a, 0, 0], [-a, 0, 0], [0, a, 0], [0, -a, 0], [0, 0, a], [0, 0, -a]],
    triangles: [[0, 2, 4], [2, 1, 4], [1, 3, 4], [3, 0, 4], [2, 0, 5], [1, 2, 5], [3, 1, 5], [0, 3, 5]],
});

// A folded strip of `quads` quads along x, `length` long, 10 wide and 1 high: 2 * quads + 2 points.
function strip(quads, length) {
    const points = [], triangles = [];
    for (let i = 0; i <= quads; ++i)
        points.push([i * length / quads, 0, i % 2], [i * length / quads, 10, i % 2]);
    for (let i = 0; i < quads; ++i)
        triangles.push([2 * i, 2 * i + 2, 2 * i + 3], [2 * i, 2 * i + 3, 2 * i + 1]);
    return { points, triangles };
}

// A box from min to max: eight corners shared by its twelve triangles.
function cuboid(min, max) {
    const points = [];
    for (let i = 0; i < 8; ++i)
        points.push([0, 1, 2].map((c) => (i >> c & 1 ? max[c] : min[c])));
    const quads = [[0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4], [2, 6, 7, 3], [0, 4, 6, 2], [1, 3, 7, 5]];
    return { points, triangles: quads.flatMap(([a, b, c, d]) => [[a, b, c], [a, c, d]]) };
}

// A ring (a torus of radii r and tube) of `around` by `across` quads, about z.
function ring(r, tube, around, across) {
    const points = [], triangles = [];
    for (let i = 0; i < around; ++i)
        for (let j = 0; j < across; ++j) {
            const u = 2 * Math.PI * i / around, v = 2 * Math.PI * j / across;
            points.push([(r + tube * Math.cos(v)) * Math.cos(u), (r + tube * Math.cos(v)) * Math.sin(u), tube * Math.sin(v)]);
            const at = (a, b) => (a % around) * across + (b % across);
            triangles.push([at(i, j), at(i + 1, j), at(i + 1, j + 1)], [at(i, j), at(i + 1, j + 1), at(i, j + 1)]);
        }
    return { points, triangles };
}

// A fan of n triangles round one vertex: a flat disc of radius r (apex 0), or a cone's side of
// that height (every triangle's normal its own).
function fan(n, r, apex = 0) {
    const points = [[0, 0, apex]], triangles = [];
    for (let i = 0; i < n; ++i)
        points.push([r * Math.cos(2 * Math.PI * i / n), r * Math.sin(2 * Math.PI * i / n), 0]);
    for (let i = 0; i < n; ++i)
        triangles.push([0, 1 + i, 1 + (i + 1) % n]);
    return { points, triangles };
}

module.exports = { encodeShape, tetrahedron, octahedron, strip, cuboid, ring, fan };
