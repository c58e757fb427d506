// The models' own shapes. A model's "shape" in the data is its mesh in its own frame: vertices
// as 16-bit steps across its box (x y z each, 0 at box.min, 65535 at box.max), triangles as
// vertex indices (16-bit up to 65,536 vertices, else 32-bit), both little-endian in base64.
// Decoded here into a geometry shaded by its normals (creased, so that a cylinder is smooth and
// a box's edges stay sharp) and the lines of its outline edges.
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

// The mesh shaded by creased normals, still indexed: a corner's normal is the mean of the
// normals of the triangles about its vertex that lie within the crease angle of its own
// triangle; the corners of one vertex that come to the same shade share one vertex. Indexed,
// a vertex is transformed once for all its triangles (much of the drawing's cost in software).
function shadedMesh(positions, index, normals, { first, about }) {
    const crease = Math.cos(CREASE);
    const outPositions = [], shades = [], outIndex = new Uint32Array(index.length);
    const normal = new THREE.Vector3(), own = new THREE.Vector3(), other = new THREE.Vector3();
    for (let v = 0; v + 1 < first.length; ++v) {
        const made = [];   // [shade, new vertex] of this vertex
        for (let j = first[v]; j < first[v + 1]; ++j) {
            const t = about[j];
            own.fromArray(normals, 3 * t);
            normal.set(0, 0, 0);
            for (let g = first[v]; g < first[v + 1]; ++g)
                if (other.fromArray(normals, 3 * about[g]).dot(own) >= crease)
                    normal.add(other);
            const shade = shadeOf(normal.normalize());
            let found = made.find((m) => Math.abs(m[0] - shade) < 1e-4);
            if (!found) {
                found = [shade, outPositions.length / 3];
                made.push(found);
                outPositions.push(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
                shades.push(shade, shade, shade);
            }
            for (let k = 3 * t; k < 3 * t + 3; ++k)
                if (index[k] === v)
                    outIndex[k] = found[1];
        }
    }
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.Float32BufferAttribute(outPositions, 3));
    geometry.setAttribute('color', new THREE.Float32BufferAttribute(shades, 3));
    geometry.setIndex(new THREE.BufferAttribute(outPositions.length / 3 <= 65536 ? Uint16Array.from(outIndex) : outIndex, 1));
    return geometry;
}

// The outline edges as pairs of points: the sides that only one triangle has (where the mesh
// is open, or where the mesh gives two faces vertices of their own) and those whose two
// triangles meet at more than the crease angle.
function edgesOf(positions, index, normals, { first, about }) {
    const crease = Math.cos(CREASE);
    const lines = [];
    const own = new THREE.Vector3(), other = new THREE.Vector3();
    for (let t = 0; t < index.length / 3; ++t)
        for (let k = 0; k < 3; ++k) {
            const a = index[3 * t + k], b = index[3 * t + (k + 1) % 3];
            let shared = false, sharp = false, once = true;
            own.fromArray(normals, 3 * t);
            for (let j = first[a]; j < first[a + 1]; ++j) {
                const u = about[j];
                if (u === t || !(index[3 * u] === b || index[3 * u + 1] === b || index[3 * u + 2] === b))
                    continue;
                shared = true;
                once = once && t < u;
                other.fromArray(normals, 3 * u);
                sharp = sharp || (own.lengthSq() > 0 && other.lengthSq() > 0 && own.dot(other) < crease);
            }
            if (!shared || (sharp && once))
                lines.push(...positions.subarray(3 * a, 3 * a + 3), ...positions.subarray(3 * b, 3 * b + 3));
        }
    return new Float32Array(lines);
}

// What the page draws of a model's shape: its shaded triangles and its outline edges (pairs of
// points, model frame).
export function drawnShape(model) {
    const mesh = meshOf(model);
    const positions = mesh.getAttribute('position').array, index = mesh.index.array;
    const normals = faceNormals(positions, index);
    const around = trianglesAbout(index, positions.length / 3);
    return { geometry: shadedMesh(positions, index, normals, around), edges: edgesOf(positions, index, normals, around) };
}
