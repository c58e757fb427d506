// Line segments in one draw: pairs of points, one colour per point. Every line set of the page
// shares one kind of material, so the page compiles few shader programs (slow in software).
import * as THREE from 'three';

export const AXIS_COLOURS = [0xd63a3a, 0x2e9e48, 0x2f6fd6];

const rgbCache = new Map();
const rgb = (hex) => rgbCache.get(hex) || rgbCache.set(hex, new THREE.Color(hex).toArray()).get(hex);

export const lineMaterial = (options = {}) => new THREE.LineBasicMaterial({ vertexColors: true, ...options });

export class Segments {
    constructor(lines = 64) {
        this.points = new Float32Array(6 * Math.max(lines, 1));
        this.colours = new Float32Array(6 * Math.max(lines, 1));
        this.used = 0;
    }
    line(ax, ay, az, bx, by, bz, c) {
        if (this.used + 6 > this.points.length) {
            const grow = (old) => {
                const bigger = new Float32Array(old.length * 2);
                bigger.set(old);
                return bigger;
            };
            this.points = grow(this.points);
            this.colours = grow(this.colours);
        }
        const p = this.points, k = this.colours, i = this.used;
        p[i] = ax; p[i + 1] = ay; p[i + 2] = az; p[i + 3] = bx; p[i + 4] = by; p[i + 5] = bz;
        k[i] = k[i + 3] = c[0]; k[i + 1] = k[i + 4] = c[1]; k[i + 2] = k[i + 5] = c[2];
        this.used += 6;
    }
    add(a, b, colour) {
        this.line(a.x, a.y, a.z, b.x, b.y, b.z, rgb(colour));
    }
    // The three axes of frame m (its columns), each of length `length`.
    triad(m, length, colours = AXIS_COLOURS) {
        const e = m.elements;
        for (let i = 0; i < 3; ++i)
            this.line(e[12], e[13], e[14], e[12] + e[4 * i] * length, e[13] + e[4 * i + 1] * length,
                e[14] + e[4 * i + 2] * length, rgb(Array.isArray(colours) ? colours[i] : colours));
    }
    // The twelve edges of box (min, max) placed by frame m.
    box(m, box, colour) {
        const corners = boxCorners(box, m);
        for (let i = 0; i < 8; ++i)
            for (const bit of [1, 2, 4])
                if (!(i & bit))
                    this.add(corners[i], corners[i | bit], colour);
    }
    // Lines given as pairs of points (x y z each, a Float32Array), placed by frame m.
    placed(m, points, colour) {
        const e = m.elements, c = rgb(colour);
        const x = (k) => e[0] * points[k] + e[4] * points[k + 1] + e[8] * points[k + 2] + e[12];
        const y = (k) => e[1] * points[k] + e[5] * points[k + 1] + e[9] * points[k + 2] + e[13];
        const z = (k) => e[2] * points[k] + e[6] * points[k + 1] + e[10] * points[k + 2] + e[14];
        for (let k = 0; k + 5 < points.length; k += 6)
            this.line(x(k), y(k), z(k), x(k + 3), y(k + 3), z(k + 3), c);
    }
    // The lines as one object; null when there are none.
    object(material) {
        if (!this.used)
            return null;
        const geometry = new THREE.BufferGeometry();
        geometry.setAttribute('position', new THREE.BufferAttribute(this.points.subarray(0, this.used), 3));
        geometry.setAttribute('color', new THREE.BufferAttribute(this.colours.subarray(0, this.used), 3));
        return new THREE.LineSegments(geometry, material);
    }
}

// The eight corners of box placed by frame m; corner i takes max where bit 1, 2, 4 (x, y, z) is set.
export function boxCorners(box, m) {
    const corners = [];
    for (let i = 0; i < 8; ++i)
        corners.push(new THREE.Vector3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
            i & 4 ? box.max.z : box.min.z).applyMatrix4(m));
    return corners;
}
