// The models' own shapes. A model's "shape" in the data is its mesh in its own frame: vertices
// as 16-bit steps across its box (x y z each, 0 at box.min, 65535 at box.max), triangles as
// vertex indices (16-bit up to 65,536 vertices, else 32-bit), both little-endian in base64.
// Decoded here into a geometry shaded by its normals (creased, so that a cylinder is smooth and
// a box's edges stay sharp) and the lines of its outline edges.
import * as THREE from 'three';
import { toCreasedNormals } from 'three/addons/utils/BufferGeometryUtils.js';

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

// What the page draws of a model's shape: its shaded triangles and its outline edges (pairs of
// points, model frame).
export function drawnShape(model) {
    const mesh = meshOf(model);
    const edges = new THREE.EdgesGeometry(mesh, THREE.MathUtils.radToDeg(CREASE)).getAttribute('position').array;
    const geometry = shaded(toCreasedNormals(mesh, CREASE));
    mesh.dispose();
    return { geometry, edges };
}
