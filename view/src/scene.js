// The three.js scene built from the data: the parts instanced, each model's shape where the
// data gives one (shapes.js) and a box where not, outlines for the sub-assemblies whose
// contents are drawn, triads, the layout part's csys, and what the session
// changed (ghosts where moved components were, marks on those constrained in place). Everything
// is drawn relative to the drawing origin (data.js), in the top assembly's axes.
import * as THREE from 'three';
import { frameAt, frameOf, originOf, vec } from './data.js';
import { AXIS_COLOURS, Segments, boxCorners, lineMaterial } from './lines.js';
import { drawnShape, shaded } from './shapes.js';

const ACCENT = 0xe8890c;
const IN_PLACE = 0x2a9d8f;
const GHOST = 0x7c8da1;
const SUPPRESSED = 0xb7bec7;
const OUTLINE = 0x3d4a58;
const MAX_EDGE_LINES = 60000;  // outline edges drawn while all of them are this few (5,000 boxes)
const SHRINK = 1 - 1e-3;       // parts that touch keep a hair's gap: no flicker on shared faces

function modelColour(name) {
    let hash = 2166136261;
    for (let i = 0; i < name.length; ++i)
        hash = Math.imul(hash ^ name.charCodeAt(i), 16777619);
    return new THREE.Color().setHSL(((hash >>> 0) % 360) / 360, 0.42, 0.66);
}

// The usual distance between neighbours among count points spread over a box of this size: the
// side of the cells, at least one across each side of the box, that hold one point each.
function spacingOf(size, count) {
    const cells = (side) => Math.max(size.x / side, 1) * Math.max(size.y / side, 1) * Math.max(size.z / side, 1);
    let low = 0, high = Math.max(size.x, size.y, size.z, 1e-9);
    for (let k = 0; k < 60; ++k) {
        const middle = (low + high) / 2;
        if (cells(middle) > count)
            low = middle;
        else
            high = middle;
    }
    return high;
}

// The size of things: triads and boxes of models without one scale with the assembly.
function sizes(occ) {
    const size = occ.extent.isEmpty() ? new THREE.Vector3() : occ.extent.getSize(new THREE.Vector3());
    const span = Math.max(size.length(), 1);
    const spacing = occ.count > 1 ? spacingOf(size, occ.count) : span;
    return { span, unit: Math.max(Math.min(span * 0.05, spacing * 0.5), 1e-3) };
}

// Per model: its box, the box's placement in the model, its shape (drawn a hair inside its
// box too) when `shaped` says it is drawn, its colour, its csys away from its origin.
function prepareModels(models, unit, shaped) {
    const half = 0.4 * unit;
    const defaultBox = new THREE.Box3(new THREE.Vector3(-half, -half, -half), new THREE.Vector3(half, half, half));
    const identity = new THREE.Matrix4();
    models.forEach((m, i) => {
        m.bounds = m.box ? new THREE.Box3(vec(m.box.min), vec(m.box.max)) : defaultBox;
        const size = m.bounds.getSize(new THREE.Vector3()).multiplyScalar(SHRINK).max(new THREE.Vector3(1e-6, 1e-6, 1e-6));
        const centre = m.bounds.getCenter(new THREE.Vector3());
        m.boxPlacement = new THREE.Matrix4().compose(centre, new THREE.Quaternion(), size);
        if (m.shape && shaped[i]) {
            m.drawn = drawnShape(m);
            m.shapePlacement = new THREE.Matrix4().makeScale(SHRINK, SHRINK, SHRINK)
                .setPosition(centre.clone().multiplyScalar(1 - SHRINK));   // shrunk about the box's centre
        }
        m.colour = modelColour(m.name);
        m.offCsys = m.layout ? [] : m.csys.filter((c) => !c.suppressed).map((c) => frameOf(c.p)).filter((f) => !f.equals(identity));
        m.marked = m.layout || m.csys.some((c) => c.created);
        m.index = i;
    });
}

const solidMaterial = () => new THREE.MeshBasicMaterial({ vertexColors: true });
const fadedMaterial = () => new THREE.MeshBasicMaterial({ vertexColors: true, transparent: true, opacity: 0.35, depthWrite: false });

function instanced(geometry, count, material = solidMaterial()) {
    const mesh = new THREE.InstancedMesh(geometry, material, Math.max(count, 1));
    mesh.count = count;
    mesh.setColorAt(0, new THREE.Color(SUPPRESSED));
    return mesh;
}

// The grid under the assembly, in the top assembly's xy plane, on whole steps of the absolute frame.
function grid(occ, span, unit) {
    const step = Math.pow(10, Math.floor(Math.log10(span / 4)));
    const cells = Math.ceil(span * 1.3 / step / 2) * 2;
    const helper = new THREE.GridHelper(cells * step, cells, 0xaab6c3, 0xd0d8e0);
    helper.rotation.x = Math.PI / 2;
    const centre = occ.extent.isEmpty() ? new THREE.Vector3() : occ.extent.getCenter(new THREE.Vector3());
    const z = occ.extent.isEmpty() ? 0 : occ.extent.min.z;
    helper.position.set(Math.round(centre.x / step) * step, Math.round(centre.y / step) * step, z - unit).sub(occ.origin);
    helper.material.transparent = true;
    helper.material.opacity = 0.6;
    return helper;
}

export function buildScene(data, occ) {
    const models = data.models;
    const count = occ.count;
    const { span, unit } = sizes(occ);
    // A sub-assembly whose contents are drawn is an outline: its box would cover theirs.
    const outlined = (i) => occ.children[i] > 0;
    // The shapes decoded: those of the models drawn as solids, and of those whose ghost is drawn.
    const shaped = new Uint8Array(models.length);
    for (let i = 0; i < count; ++i)
        if (!outlined(i))
            shaped[occ.model[i]] = 1;
    for (const i of occ.changes.moved)
        shaped[occ.model[i]] = 1;
    prepareModels(models, unit, shaped);
    const modelOf = (i) => models[occ.model[i]];
    const boxOf = (i) => modelOf(i).bounds;

    const scene = new THREE.Scene();
    const gridHelper = grid(occ, span, unit);
    scene.add(gridHelper);
    const top = new Segments();
    top.triad(new THREE.Matrix4().setPosition(occ.origin.clone().negate()), unit * 2.2);
    scene.add(top.object(lineMaterial()));

    // The solids in batches of one geometry each, every occurrence of a batch an instance of its
    // mesh: the boxes, and each model's shape, the suppressed apart (grey, translucent).
    const boxGeometry = shaded(new THREE.BoxGeometry(1, 1, 1));
    const materials = { solid: solidMaterial(), faded: fadedMaterial() };
    const batches = new Map();
    for (let i = 0; i < count; ++i) {
        if (outlined(i))
            continue;
        const model = modelOf(i), faded = !!occ.suppressed[i];
        const key = `${model.drawn ? model.index : 'box'} ${faded}`;
        if (!batches.has(key))
            batches.set(key, { geometry: model.drawn ? model.drawn.geometry : boxGeometry, faded, list: [] });
        batches.get(key).list.push(i);
    }
    const grey = new THREE.Color(SUPPRESSED);
    for (const b of batches.values()) {
        b.mesh = instanced(b.geometry, b.list.length, b.faded ? materials.faded : materials.solid);
        b.list.forEach((i, k) => b.mesh.setColorAt(k, b.faded ? grey : modelOf(i).colour));
        scene.add(b.mesh);
    }
    const placementOf = (i) => (modelOf(i).drawn ? modelOf(i).shapePlacement : modelOf(i).boxPlacement);
    let markers = instanced(boxGeometry, 0);
    scene.add(markers);

    // Outline edges, the shapes' own or the boxes', while they are few enough to draw.
    let edgeLines = 0;
    for (const { list } of batches.values())
        for (const i of list)
            edgeLines += modelOf(i).drawn ? modelOf(i).drawn.edges.length / 6 : 12;
    const edged = edgeLines <= MAX_EDGE_LINES;
    // Occurrence i's outline placed by frame: its shape's edges while edges are drawn, else its box.
    function outline(segments, frame, i, colour) {
        const model = modelOf(i);
        if (model.drawn && edged)
            segments.placed(new THREE.Matrix4().multiplyMatrices(frame, model.shapePlacement), model.drawn.edges, colour);
        else
            segments.box(frame, boxOf(i), colour);
    }

    const state = { name: 'after', dynamic: [] };
    const visible = new Uint8Array(count).fill(1);
    // Where occurrence i is in the state shown, and where in the other one, in the top
    // assembly's frame; `local` gives it relative to the drawing origin.
    const frameNow = (i, m = new THREE.Matrix4()) =>
        (state.name === 'before' && occ.before.has(i) ? m.copy(occ.before.get(i)) : frameAt(occ, i, m));
    const frameOther = (i, m = new THREE.Matrix4()) =>
        (state.name === 'before' || !occ.before.has(i) ? frameAt(occ, i, m) : m.copy(occ.before.get(i)));
    const toLocal = (m) => {
        m.elements[12] -= occ.origin.x;
        m.elements[13] -= occ.origin.y;
        m.elements[14] -= occ.origin.z;
        return m;
    };
    const local = (i, m = new THREE.Matrix4()) => toLocal(frameNow(i, m));
    const hidden = new THREE.Matrix4().makeScale(0, 0, 0);

    function keep(object) {
        if (object) {
            scene.add(object);
            state.dynamic.push(object);
        }
    }

    function placeSolids() {
        const frame = new THREE.Matrix4(), placed = new THREE.Matrix4();
        for (const { mesh, list } of batches.values()) {
            list.forEach((i, k) => mesh.setMatrixAt(k, visible[i]
                ? placed.multiplyMatrices(local(i, frame), placementOf(i)) : hidden));
            mesh.instanceMatrix.needsUpdate = true;
            mesh.computeBoundingSphere();
        }
    }

    function placeLines() {
        const frame = new THREE.Matrix4(), placed = new THREE.Matrix4();
        const triads = new Segments(3 * count);
        const greyTriads = new Segments();
        const csysTriads = new Segments();
        const edges = new Segments(edged ? edgeLines : 0);
        const outlines = new Segments();
        for (let i = 0; i < count; ++i) {
            if (!visible[i])
                continue;
            local(i, frame);
            if (occ.suppressed[i])
                greyTriads.triad(frame, unit, SUPPRESSED);
            else
                triads.triad(frame, unit);
            if (outlined(i)) {
                if (modelOf(i).box)   // a made-up box would only cover its contents
                    outlines.box(frame, boxOf(i), OUTLINE);
            }
            else if (edged)
                outline(edges, frame, i, OUTLINE);
            if (!occ.suppressed[i])
                for (const c of modelOf(i).offCsys)
                    csysTriads.triad(placed.multiplyMatrices(frame, c), unit * 0.6);
        }
        keep(triads.object(lineMaterial()));
        keep(greyTriads.object(lineMaterial({ transparent: true, opacity: 0.5 })));
        keep(csysTriads.object(lineMaterial({ transparent: true, opacity: 0.55 })));
        keep(edges.object(lineMaterial({ transparent: true, opacity: 0.35 })));
        keep(outlines.object(lineMaterial({ transparent: true, opacity: 0.7 })));
    }

    // The layout part's csys (and every csys the session created) with their triads, the base
    // and created ones marked; components constrained in place marked too. Answers the csys
    // that may carry a name.
    function placeMarks() {
        const frame = new THREE.Matrix4();
        const marks = new Segments();
        const marked = [];
        const named = [];
        for (let i = 0; i < count; ++i) {
            const model = modelOf(i);
            if (occ.suppressed[i] || !visible[i] || !model.marked)
                continue;
            local(i, frame);
            for (const c of model.csys) {
                if (c.suppressed || !(model.layout || c.created))
                    continue;
                const m = frame.clone().multiply(frameOf(c.p));
                marks.triad(m, unit * (c.created ? 1.8 : 1.3), c.created ? ACCENT : AXIS_COLOURS);
                if (c.base || c.created)
                    marked.push({ m, size: unit * (c.created ? 0.3 : 0.22), colour: c.created ? ACCENT : 0x1d2733 });
                named.push({ csys: c, model, position: originOf(m) });
            }
        }
        for (const i of occ.changes.inPlace)
            if (visible[i])
                marked.push({ m: local(i, new THREE.Matrix4()), size: unit * 0.28, colour: IN_PLACE });
        keep(marks.object(lineMaterial()));
        showMarkers(marked);
        return named;
    }

    function showMarkers(marked) {
        if (marked.length > markers.instanceMatrix.count) {
            markers.removeFromParent();
            markers.dispose();
            markers = instanced(boxGeometry, marked.length);
            scene.add(markers);
        }
        markers.count = marked.length;
        marked.forEach(({ m, size, colour }, k) => {
            markers.setMatrixAt(k, new THREE.Matrix4().makeScale(size, size, size).premultiply(m));
            markers.setColorAt(k, new THREE.Color(colour));
        });
        markers.instanceMatrix.needsUpdate = true;
        if (markers.instanceColor)
            markers.instanceColor.needsUpdate = true;
        markers.computeBoundingSphere();
    }

    // Each moved component's other state: a ghost, and the way between the two origins.
    function placeGhosts() {
        const ghosts = new Segments();
        const ghostTriads = new Segments();
        const paths = new Segments();
        const frame = new THREE.Matrix4();
        for (const i of occ.changes.moved) {
            if (!visible[i])
                continue;
            const other = toLocal(frameOther(i));
            outline(ghosts, other, i, GHOST);
            ghostTriads.triad(other, unit, GHOST);
            paths.add(originOf(other), originOf(local(i, frame)), ACCENT);
        }
        keep(ghosts.object(lineMaterial({ transparent: true, opacity: 0.8 })));
        keep(ghostTriads.object(lineMaterial({ transparent: true, opacity: 0.6 })));
        keep(paths.object(lineMaterial()));
    }

    // Puts everything where the state shown and the visibility say; answers the csys that may
    // carry a name.
    function place() {
        for (const object of state.dynamic) {
            object.removeFromParent();
            object.geometry?.dispose();
        }
        state.dynamic = [];
        placeSolids();
        placeLines();
        const named = placeMarks();
        placeGhosts();
        return named;
    }

    let selection = null;
    function highlight(i) {
        selection?.removeFromParent();
        selection?.geometry.dispose();
        selection = null;
        if (i === undefined || i < 0)
            return;
        const s = new Segments();
        s.box(local(i), boxOf(i).clone().expandByScalar(unit * 0.06), ACCENT);
        selection = s.object(lineMaterial({ depthTest: false }));
        selection.renderOrder = 10;
        scene.add(selection);
    }

    // Occurrence i's box now: its eight corners relative to the drawing origin.
    const cornersOf = (i) => boxCorners(boxOf(i), local(i));
    // The box around the given occurrences as drawn now (relative to the drawing origin).
    function boundsOf(list) {
        const box = new THREE.Box3();
        const frame = new THREE.Matrix4();
        const centre = new THREE.Vector3();
        for (const i of list) {
            const b = boxOf(i);
            b.getCenter(centre).applyMatrix4(local(i, frame));
            const r = b.min.distanceTo(b.max) / 2;
            box.expandByPoint(centre.clone().addScalar(-r)).expandByPoint(centre.addScalar(r));
        }
        return box;
    }
    // The centre of occurrence i's box now, in the top assembly's frame.
    const centreOf = (i) => boxOf(i).getCenter(new THREE.Vector3()).applyMatrix4(frameNow(i));

    // The occurrence drawn under a ray, -1 for none.
    const meshes = [...batches.values()].map((b) => b.mesh);
    const listOf = new Map([...batches.values()].map((b) => [b.mesh, b.list]));
    function pick(raycaster) {
        const hit = raycaster.intersectObjects(meshes, false)[0];
        return hit ? listOf.get(hit.object)[hit.instanceId] : -1;
    }

    // What is drawn of each model now: as its shape or as a box, the triangles of one occurrence
    // (as the geometry drawn holds them), how many of its occurrences are shown.
    function drawnModels() {
        const drawn = new Map();
        for (const { geometry, list } of batches.values())
            for (const i of list) {
                const model = modelOf(i);
                if (!drawn.has(model))
                    drawn.set(model, { name: model.name, as: model.drawn ? 'shape' : 'box', occurrences: 0,
                        triangles: (geometry.index ? geometry.index.count : geometry.getAttribute('position').count) / 3 });
                drawn.get(model).occurrences += visible[i];
            }
        return [...drawn.values()];
    }

    return { scene, unit, span, state, visible, place, highlight, frameNow, local, cornersOf, boundsOf, centreOf,
        pick, grid: gridHelper, drawnModels, instances: () => meshes.reduce((sum, mesh) => sum + mesh.count, 0) };
}
