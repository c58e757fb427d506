// The three.js scene built from the data, put together from its parts: the solids (solids.js:
// the parts instanced, each model's shape where the data gives one and a box where not), what
// is drawn over them (overlays.js: outlines, triads, the layout part's csys, what the session
// changed), and where each occurrence is (frames.js). Here: the models prepared, the grid, the
// top assembly's triad, and the drawing put where the page's state says whenever the state shown
// or the visibility changes. Everything is drawn relative to the drawing origin (data.js), in
// the top assembly's axes.
import * as THREE from 'three';
import { frameOf, vec } from './data.js';
import { Segments, lineMaterial } from './lines.js';
import { drawnShape } from './shapes.js';
import { frameQueries } from './frames.js';
import { solids } from './solids.js';
import { overlays } from './overlays.js';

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
        // The file's colour, when the scene gives one; a model with runs alone keeps its own.
        m.fileColoured = !!m.colours;
        m.fileColour = m.colours?.model ? new THREE.Color(m.colours.model) : m.colour;
        m.offCsys = m.layout ? [] : m.csys.filter((c) => !c.suppressed).map((c) => frameOf(c.p)).filter((f) => !f.equals(identity));
        m.marked = m.layout || m.csys.some((c) => c.created);
        m.index = i;
    });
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

// The drawing of the scene for the page's state (state.js): placed anew, and the `placed`
// signal given, whenever the state shown, the visibility or the explosion changes; the
// selection follows the selection.
export function buildScene(data, occ, state) {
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

    const scene = new THREE.Scene();
    const gridHelper = grid(occ, span, unit);
    scene.add(gridHelper);
    const top = new Segments();
    top.triad(new THREE.Matrix4().setPosition(occ.origin.clone().negate()), unit * 2.2);
    scene.add(top.object(lineMaterial()));

    const frames = frameQueries(occ, models, state);
    const solid = solids(scene, occ, frames, outlined, state);
    // Outline edges, the shapes' own or the boxes', while they are few enough to draw.
    const edged = solid.edgeLines <= MAX_EDGE_LINES;
    const over = overlays(scene, occ, frames,
        { unit, outlined, edged, edgeLines: solid.edgeLines, solidOf: solid.solidOf }, state);

    const drawing = {
        scene, unit, span, grid: gridHelper,
        named: [],   // the csys that may carry a name, as placed now
        ...frames,
        pick: solid.pick, drawnModels: solid.drawnModels, instances: solid.instances,
        // Puts everything where the state says.
        place() {
            solid.place();
            drawing.named = over.place();
            state.signals.placed.dispatch();
            over.highlight(state.selected);
        },
    };
    state.signals.shownChanged.add(drawing.place);
    state.signals.visibilityChanged.add(drawing.place);
    state.signals.explodeChanged.add(drawing.place);
    state.signals.coloursChanged.add(() => {
        solid.recolour();
        over.highlight(state.selected);
    });
    state.signals.selectionChanged.add((i) => over.highlight(i));
    return drawing;
}
