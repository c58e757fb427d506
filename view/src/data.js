// The scene data hostsim wrote into #scene-data, read once into what the other modules use:
// the occurrences (columns, one entry per occurrence in walk order), their tree, what the
// session changed, and where the page puts its drawing origin. Positions stay in doubles here;
// only the drawing (scene.js) turns them into 32-bit numbers, relative to that origin.
import * as THREE from 'three';

export const vec = (a) => new THREE.Vector3(a[0], a[1], a[2]);

// A frame as hostsim writes one ({o, x, y, z}): its axes are the matrix's first three columns,
// its origin the fourth.
export const frameOf = (p) => new THREE.Matrix4().set(
    p.x[0], p.y[0], p.z[0], p.o[0],
    p.x[1], p.y[1], p.z[1], p.o[1],
    p.x[2], p.y[2], p.z[2], p.o[2],
    0, 0, 0, 1);

export const originOf = (m) => new THREE.Vector3().setFromMatrixPosition(m);

// Each occurrence's parent (-1 for the top assembly's own): the walk is depth first, so the
// parent is the last occurrence met one level up.
function parentsOf(depth) {
    const parent = new Int32Array(depth.length);
    const open = [];
    depth.forEach((d, i) => {
        open.length = d - 1;
        parent[i] = d > 1 ? open[d - 2] : -1;
        open[d - 1] = i;
    });
    return parent;
}

// The changes hostsim reported, grouped as the panel lists them; moved ones largest first.
function changesOf(data, details) {
    const moved = [], inPlace = [], created = [];
    for (const d of details.values())
        if (d.change)
            (d.change.kind === 'moved' ? moved : inPlace).push(d.i);
    const size = (i) => details.get(i).change;
    moved.sort((a, b) => size(b).distance - size(a).distance || size(b).angle - size(a).angle);
    data.models.forEach((model) => model.csys.forEach((csys) => csys.created && created.push({ model, csys })));
    return { moved, inPlace, created, count: moved.length + inPlace.length + created.length };
}

// Where the page draws from: the middle of the components' origins, so that a plant far from
// its top assembly's origin keeps its detail in 32-bit numbers.
function drawingOrigin(p, count) {
    const box = new THREE.Box3();
    const point = new THREE.Vector3();
    for (let i = 0; i < count; ++i)
        box.expandByPoint(point.fromArray(p, 12 * i));
    return { extent: box, origin: count ? box.getCenter(new THREE.Vector3()) : new THREE.Vector3() };
}

// The occurrences' own names (a STEP occurrence's), as hostsim wrote them: index, name pairs.
function namesOf(pairs) {
    const names = new Map();
    for (let k = 0; k + 1 < pairs.length; k += 2)
        names.set(pairs[k], pairs[k + 1]);
    return names;
}

export function readScene(data) {
    const columns = data.occurrences;
    const count = columns.count;
    const suppressed = new Uint8Array(count);
    columns.suppressed.forEach((i) => (suppressed[i] = 1));
    const details = new Map(columns.details.map((d) => [d.i, d]));
    const before = new Map();
    for (const d of details.values())
        if (d.before)
            before.set(d.i, frameOf(d.before));
    const parent = parentsOf(columns.depth);
    const children = new Uint32Array(count);
    parent.forEach((p) => p >= 0 && ++children[p]);
    return {
        ...columns, columns, count, suppressed, details, before, parent, children,
        nearZ: new Set(columns.near_z),
        names: namesOf(columns.names || []),
        changes: changesOf(data, details),
        ...drawingOrigin(columns.p, count),
    };
}

// Occurrence i's frame as hostsim wrote it (origin, then the x, y and z axes), into m.
export function frameAt(occ, i, m = new THREE.Matrix4()) {
    const p = occ.p, k = 12 * i;
    return m.set(
        p[k + 3], p[k + 6], p[k + 9], p[k],
        p[k + 4], p[k + 7], p[k + 10], p[k + 1],
        p[k + 5], p[k + 8], p[k + 11], p[k + 2],
        0, 0, 0, 1);
}

// The name of occurrence i in its parent: the last segment of its path.
export function nameOf(occ, i) {
    const path = occ.path[i];
    return occ.parent[i] < 0 ? path : path.slice(occ.path[occ.parent[i]].length + 1);
}

// Occurrence i as one object: what the details show, and what the tests read.
export function occurrenceRecord(occ, i) {
    const d = occ.details.get(i) || {};
    const three = (a) => [a[3 * i], a[3 * i + 1], a[3 * i + 2]];
    const p = occ.p.slice(12 * i, 12 * i + 12);
    return {
        path: occ.path[i], name: occ.names.get(i) || null, model: occ.model[i], depth: occ.depth[i],
        suppressed: !!occ.suppressed[i],
        p: { o: p.slice(0, 3), x: p.slice(3, 6), y: p.slice(6, 9), z: p.slice(9, 12) },
        constraints: d.constraints || [], turns: three(occ.turns), moves: three(occ.moves),
        near_z: occ.nearZ.has(i), hidden: d.hidden || 0, hidden_text: d.hidden_text,
        before: d.before || null, change: d.change || null,
    };
}
