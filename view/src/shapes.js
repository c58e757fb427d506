// The models' own shapes. A model's "shape" in the data is its mesh in its own frame: vertices
// as 16-bit steps across its box (x y z each, 0 at box.min, 65535 at box.max), triangles as
// vertex indices (16-bit up to 65,536 vertices, else 32-bit), both little-endian in base64.
// Decoded here into a geometry shaded by its normals (creased, so that a cylinder is smooth and
// a box's edges stay sharp) and the lines of its outline edges; in the file's colours, a second
// geometry of the same triangles with each vertex's colour.
import * as THREE from 'three';

const CREASE = Math.PI / 6;   // faces meeting at more than 30 degrees: a sharp edge, outlined
const LIGHT = new THREE.Vector3(0.45, -0.65, 1).normalize();

// The shade of a face turned toward `normal`: every solid of the page is shaded once this way,
// by the direction of its faces in its model's frame, and drawn unlit (cheap, also in software).
export const shadeOf = (normal) => 0.68 + 0.32 * normal.dot(LIGHT);

// Geometry's normals turned into shades (its vertex colours); the normals are dropped.
export function shaded(geometry) {
    const normals = geometry.getAttribute('normal');
    const shades = new Float32Array(3 * normals.count);
    const normal = new THREE.Vector3();
    for (let i = 0; i < normals.count; ++i)
        shades.fill(shadeOf(normal.fromBufferAttribute(normals, i)), 3 * i, 3 * i + 3);
    geometry.setAttribute('color', new THREE.BufferAttribute(shades, 3));
    geometry.deleteAttribute('normal');
    return geometry;
}

// The little-endian unsigned integers of `size` bytes each that base64 text holds; `count` of them.
function integersOf(text, size, count, what) {
    const binary = atob(text);
    if (binary.length !== size * count)
        throw new Error(`${what}: ${binary.length} bytes where ${count} numbers of ${size} bytes were expected`);
    const values = size === 2 ? new Uint16Array(count) : new Uint32Array(count);
    for (let i = 0, k = 0; i < count; ++i, k += size) {
        let value = 0;
        for (let b = size - 1; b >= 0; --b)
            value = value * 256 + binary.charCodeAt(k + b);
        values[i] = value;
    }
    return values;
}

// The mesh as given: positions in the model's frame, the triangles' indices.
export function meshOf(model) {
    const { shape, box, name } = model;
    const steps = integersOf(shape.positions, 2, 3 * shape.vertices, `${name}: shape positions`);
    const positions = new Float32Array(steps.length);
    for (let i = 0; i < steps.length; ++i) {
        const c = i % 3;
        positions[i] = box.min[c] + steps[i] / 65535 * (box.max[c] - box.min[c]);
    }
    const size = shape.vertices <= 65536 ? 2 : 4;
    const indices = integersOf(shape.indices, size, 3 * shape.triangles, `${name}: shape indices`);
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
    geometry.setIndex(new THREE.BufferAttribute(indices, 1));
    return geometry;
}

// The unit normal of each triangle (zero for one without area).
function faceNormals(positions, index) {
    const normals = new Float32Array(index.length);
    const a = new THREE.Vector3(), b = new THREE.Vector3(), c = new THREE.Vector3();
    for (let k = 0; k < index.length; k += 3) {
        a.fromArray(positions, 3 * index[k]);
        b.fromArray(positions, 3 * index[k + 1]).sub(a);
        c.fromArray(positions, 3 * index[k + 2]).sub(a);
        b.cross(c).normalize().toArray(normals, k);
    }
    return normals;
}

// The triangles about each vertex: about[first[v]] to about[first[v + 1] - 1].
function trianglesAbout(index, vertices) {
    const first = new Uint32Array(vertices + 1);
    for (const v of index)
        ++first[v + 1];
    for (let v = 0; v < vertices; ++v)
        first[v + 1] += first[v];
    const about = new Uint32Array(index.length), cursor = first.slice(0, vertices);
    for (let k = 0; k < index.length; ++k)
        about[cursor[index[k]]++] = Math.floor(k / 3);
    return { first, about };
}

// The triangles about one vertex gathered by direction: those of one normal make a group, so
// that a fan of thousands of coplanar triangles round one vertex is one group. Past MAX_GROUPS
// directions a triangle joins the group nearest its normal (a cone's tip of thousands of
// faces, shaded as a few): each triangle costs at most MAX_GROUPS steps, and each group as many.
const MAX_GROUPS = 64;

function directionGroups(normals, about, from, to, groups) {
    groups.count = 0;
    for (let j = from; j < to; ++j) {
        const n = 3 * about[j], x = normals[n], y = normals[n + 1], z = normals[n + 2];
        let g = 0;
        while (g < groups.count && !(groups.x[g] === x && groups.y[g] === y && groups.z[g] === z))
            ++g;
        if (g === groups.count && groups.count < MAX_GROUPS) {
            groups.x[g] = x; groups.y[g] = y; groups.z[g] = z;
            groups.sum[3 * g] = groups.sum[3 * g + 1] = groups.sum[3 * g + 2] = 0;
            ++groups.count;
        } else if (g === groups.count) {
            let best = -Infinity;
            for (let h = 0; h < groups.count; ++h) {
                const dot = groups.x[h] * x + groups.y[h] * y + groups.z[h] * z;
                if (dot > best) {
                    best = dot;
                    g = h;
                }
            }
        }
        groups.of[j - from] = g;
        groups.sum[3 * g] += x; groups.sum[3 * g + 1] += y; groups.sum[3 * g + 2] += z;
    }
}

// The mesh shaded by creased normals, still indexed: a corner's normal is the mean of the
// normals of the triangles about its vertex that lie within the crease angle of its own
// triangle (by group: directionGroups); the corners of one vertex that come to the same shade
// share one vertex. Indexed, a vertex is transformed once for all its triangles (much of the
// drawing's cost in software).
// colours: each triangle's colour (0xRRGGBB), -1 for the model's own, or null: corners of
// two colours never share a vertex; rgbs then holds each vertex's.
function shadedMesh(positions, index, normals, { first, about }, colours) {
    const crease = Math.cos(CREASE);
    const outPositions = [], shades = [], rgbs = [], outIndex = new Uint32Array(index.length);
    let widest = 0;
    for (let v = 0; v + 1 < first.length; ++v)
        widest = Math.max(widest, first[v + 1] - first[v]);
    const groups = { count: 0, x: new Float32Array(MAX_GROUPS), y: new Float32Array(MAX_GROUPS),
        z: new Float32Array(MAX_GROUPS), sum: new Float64Array(3 * MAX_GROUPS), of: new Uint8Array(widest) };
    const shadeOfGroup = new Float64Array(MAX_GROUPS), vertexOfGroup = new Int32Array(MAX_GROUPS);
    const colourOfGroup = new Int32Array(MAX_GROUPS);
    const normal = new THREE.Vector3();
    for (let v = 0; v + 1 < first.length; ++v) {
        directionGroups(normals, about, first[v], first[v + 1], groups);
        for (let g = 0; g < groups.count; ++g) {
            normal.set(0, 0, 0);
            for (let h = 0; h < groups.count; ++h)
                if (groups.x[h] * groups.x[g] + groups.y[h] * groups.y[g] + groups.z[h] * groups.z[g] >= crease)
                    normal.x += groups.sum[3 * h], normal.y += groups.sum[3 * h + 1], normal.z += groups.sum[3 * h + 2];
            shadeOfGroup[g] = shadeOf(normal.normalize());
            vertexOfGroup[g] = -1;
        }
        const made = [];   // [shade, new vertex, colour] of this vertex
        for (let j = first[v]; j < first[v + 1]; ++j) {
            const g = groups.of[j - first[v]], t = about[j], colour = colours ? colours[t] : -1;
            if (vertexOfGroup[g] < 0 || colourOfGroup[g] !== colour) {
                const shade = shadeOfGroup[g];
                let found = made.find((m) => Math.abs(m[0] - shade) < 1e-4 && m[2] === colour);
                if (!found) {
                    found = [shade, outPositions.length / 3, colour];
                    made.push(found);
                    outPositions.push(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
                    shades.push(shade, shade, shade);
                    rgbs.push(colour);
                }
                vertexOfGroup[g] = found[1];
                colourOfGroup[g] = colour;
            }
            for (let k = 3 * t; k < 3 * t + 3; ++k)
                if (index[k] === v)
                    outIndex[k] = vertexOfGroup[g];
        }
    }
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.Float32BufferAttribute(outPositions, 3));
    geometry.setAttribute('color', new THREE.Float32BufferAttribute(shades, 3));
    geometry.setIndex(new THREE.BufferAttribute(outPositions.length / 3 <= 65536 ? Uint16Array.from(outIndex) : outIndex, 1));
    return { geometry, rgbs: colours ? Int32Array.from(rgbs) : null };
}

// Each triangle's colour from the model's runs (first, count, 0xRRGGBB each), -1 elsewhere;
// null for a model without runs.
function triangleColours(model) {
    const runs = model.colours?.runs;
    if (!runs?.length)
        return null;
    const colours = new Int32Array(model.shape.triangles).fill(-1);
    for (let k = 0; k + 2 < runs.length; k += 3)
        colours.fill(runs[k + 2], runs[k], Math.min(runs[k] + runs[k + 1], colours.length));
    return colours;
}

// The drawn shape in colours: the same triangles, each vertex its shade times its colour (its
// run's, else `base`, a THREE.Color); made once a model, sharing the positions and the index.
export function colouredGeometry(drawn, base) {
    if (drawn.coloured)
        return drawn.coloured;
    const shades = drawn.geometry.getAttribute('color').array;
    const colours = new Float32Array(shades.length);
    const colour = new THREE.Color();
    for (let v = 0; v < shades.length / 3; ++v) {
        const rgb = drawn.rgbs ? drawn.rgbs[v] : -1;
        if (rgb >= 0)
            colour.setHex(rgb);
        else
            colour.copy(base);
        colours[3 * v] = colour.r * shades[3 * v];
        colours[3 * v + 1] = colour.g * shades[3 * v];
        colours[3 * v + 2] = colour.b * shades[3 * v];
    }
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', drawn.geometry.getAttribute('position'));
    geometry.setAttribute('color', new THREE.BufferAttribute(colours, 3));
    geometry.setIndex(drawn.geometry.index);
    drawn.coloured = geometry;
    return geometry;
}

// The outline edges as pairs of points: the sides that only one triangle has (where the mesh
// is open, or where the mesh gives two faces vertices of their own) and those whose two
// triangles meet at more than the crease angle, drawn once. Side k runs from corner k to the
// next corner of its triangle; the sides are bucketed by their lower vertex, and within a
// bucket matched by their upper one, so each side is looked at a few times.
function edgesOf(positions, index, normals) {
    const crease = Math.cos(CREASE);
    const vertices = positions.length / 3, sides = index.length;
    const next = (k) => (k % 3 === 2 ? k - 2 : k + 1);
    const first = new Uint32Array(vertices + 1);
    for (let k = 0; k < sides; ++k)
        ++first[Math.min(index[k], index[next(k)]) + 1];
    for (let v = 0; v < vertices; ++v)
        first[v + 1] += first[v];
    const bucket = new Uint32Array(sides), cursor = first.slice(0, vertices);
    for (let k = 0; k < sides; ++k)
        bucket[cursor[Math.min(index[k], index[next(k)])]++] = k;
    const sharpBetween = (t, u) => {
        const a = 3 * t, b = 3 * u;
        const aa = normals[a] ** 2 + normals[a + 1] ** 2 + normals[a + 2] ** 2;
        const bb = normals[b] ** 2 + normals[b + 1] ** 2 + normals[b + 2] ** 2;
        return aa > 0 && bb > 0 && normals[a] * normals[b] + normals[a + 1] * normals[b + 1] + normals[a + 2] * normals[b + 2] < crease;
    };
    // Per upper vertex, of the side met last in this bucket: the bucket it was met in, its first
    // triangle (the lowest), whether another triangle has it, whether one meets the first sharply.
    const seenIn = new Int32Array(vertices).fill(-1), owner = new Uint32Array(vertices);
    const shared = new Uint8Array(vertices), sharp = new Uint8Array(vertices);
    const drawn = new Uint8Array(sides);
    let count = 0;
    for (let v = 0; v < vertices; ++v) {
        for (let j = first[v]; j < first[v + 1]; ++j) {
            const k = bucket[j], high = Math.max(index[k], index[next(k)]), t = (k / 3) | 0;
            if (seenIn[high] !== v) {
                seenIn[high] = v;
                owner[high] = t;
                shared[high] = sharp[high] = 0;
            } else if (t !== owner[high]) {
                shared[high] = 1;
                sharp[high] |= sharpBetween(owner[high], t);
            }
        }
        for (let j = first[v]; j < first[v + 1]; ++j) {
            const k = bucket[j], high = Math.max(index[k], index[next(k)]);
            if (!shared[high] || (sharp[high] && (k / 3 | 0) === owner[high]))
                count += drawn[k] = 1;
        }
    }
    const lines = new Float32Array(6 * count);
    for (let k = 0, at = 0; k < sides; ++k)
        if (drawn[k]) {
            lines.set(positions.subarray(3 * index[k], 3 * index[k] + 3), at);
            lines.set(positions.subarray(3 * index[next(k)], 3 * index[next(k)] + 3), at + 3);
            at += 6;
        }
    return lines;
}

// What the page draws of a model's shape: its shaded triangles and its outline edges (pairs of
// points, model frame).
export function drawnShape(model) {
    const mesh = meshOf(model);
    const positions = mesh.getAttribute('position').array, index = mesh.index.array;
    const normals = faceNormals(positions, index);
    const around = trianglesAbout(index, positions.length / 3);
    const { geometry, rgbs } = shadedMesh(positions, index, normals, around, triangleColours(model));
    return { geometry, rgbs, edges: edgesOf(positions, index, normals) };
}
