// What is drawn over the solids, anew each time the state shown or the visibility changes:
// triads, outline edges, the outlines of the sub-assemblies whose contents are drawn, the
// models' csys, the layout part's csys (and every created one) marked, marks on components
// constrained in place, ghosts where moved components were and the way they went; and the
// selection. What the legend names as changed (the created csys, the base csys, the marks of
// components constrained in place) is drawn over every solid, so that no part hides it; the mark
// of a component constrained in place stands above its box, a leader line down to its origin.
// The selection is drawn over everything too: its solid, then its box.
//
// One drawing's overlays share what they draw from and what they put in the scene (`over`, made
// by overlays()); each layer is a function of its own over it.
import * as THREE from 'three';
import { frameOf, originOf } from './data.js';
import { AXIS_COLOURS, Segments, lineMaterial } from './lines.js';
import { SUPPRESSED, instanced } from './solids.js';

const ACCENT = 0xe8890c;
const IN_PLACE = 0x2a9d8f;
const GHOST = 0x7c8da1;
const OUTLINE = 0x3d4a58;
const BASE = 0x1d2733;
const OVER = 6;        // the order of what is drawn over the solids (after them, without depth)
const SELECTION = 9;   // the selected solid, drawn last of all but its box

// A unit box of one flat colour (each instance's own): marks read as their legend's swatches.
function flatBox() {
    const geometry = new THREE.BoxGeometry(1, 1, 1);
    geometry.deleteAttribute('normal');
    geometry.setAttribute('color', new THREE.BufferAttribute(new Float32Array(3 * geometry.getAttribute('position').count).fill(1), 3));
    return geometry;
}
const overMaterial = (options = {}) => lineMaterial({ depthTest: false, depthWrite: false, ...options });

// ---- the marks: one instanced mesh of flat boxes, grown when more are wanted ----------------

function markerSet(scene) {
    const geometry = flatBox();
    const material = new THREE.MeshBasicMaterial({ vertexColors: true, depthTest: false, depthWrite: false });
    const set = { scene, geometry, material, mesh: null };
    set.mesh = markerMesh(set, 0);
    scene.add(set.mesh);
    return set;
}

function markerMesh(set, n) {
    const mesh = instanced(set.geometry, n, set.material);
    mesh.renderOrder = OVER + 1;
    return mesh;
}

// Shows the marks ({m, size, colour} each), in order, each over the one before.
function showMarkers(set, marked) {
    if (marked.length > set.mesh.instanceMatrix.count) {
        set.mesh.removeFromParent();
        set.mesh.dispose();
        set.mesh = markerMesh(set, marked.length);
        set.scene.add(set.mesh);
    }
    const markers = set.mesh;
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

// ---- what is placed anew each time ----------------------------------------------------------

// Puts object in the scene in that order, to be taken away at the next placing.
function keep(over, object, order = 0) {
    if (object) {
        object.renderOrder = order;
        over.scene.add(object);
        over.dynamic.push(object);
    }
}

function takeAway(over) {
    for (const object of over.dynamic) {
        object.removeFromParent();
        object.geometry?.dispose();
    }
    over.dynamic = [];
}

// Occurrence i's outline placed by frame: its shape's edges while edges are drawn, else its box.
function outline(over, segments, frame, i, colour) {
    const model = over.modelOf(i);
    if (model.drawn && over.edged)
        segments.placed(new THREE.Matrix4().multiplyMatrices(frame, model.shapePlacement), model.drawn.edges, colour);
    else
        segments.box(frame, over.boxOf(i), colour);
}

// Triads, the models' own csys, outline edges and the outlines of the drawn sub-assemblies.
function placeLines(over) {
    const { occ, unit, visible, edged, modelOf } = over;
    const frame = new THREE.Matrix4(), placed = new THREE.Matrix4();
    const triads = new Segments(3 * occ.count);
    const greyTriads = new Segments();
    const csysTriads = new Segments();
    const edges = new Segments(edged ? over.edgeLines : 0);
    const outlines = new Segments();
    for (let i = 0; i < occ.count; ++i) {
        if (!visible[i])
            continue;
        over.local(i, frame);
        if (occ.suppressed[i])
            greyTriads.triad(frame, unit, SUPPRESSED);
        else
            triads.triad(frame, unit);
        if (over.outlined(i)) {
            if (modelOf(i).box)   // a made-up box would only cover its contents
                outlines.box(frame, over.boxOf(i), OUTLINE);
        }
        else if (edged)
            outline(over, edges, frame, i, OUTLINE);
        if (!occ.suppressed[i])
            for (const c of modelOf(i).offCsys)
                csysTriads.triad(placed.multiplyMatrices(frame, c), unit * 0.6);
    }
    keep(over, triads.object(lineMaterial()));
    keep(over, greyTriads.object(lineMaterial({ transparent: true, opacity: 0.5 })));
    keep(over, csysTriads.object(lineMaterial({ transparent: true, opacity: 0.55 })));
    keep(over, edges.object(lineMaterial({ transparent: true, opacity: 0.35 })));
    keep(over, outlines.object(lineMaterial({ transparent: true, opacity: 0.7 })));
}

// Where the mark of a component constrained in place stands: above the middle of its box (in
// the top assembly's z), clear of it.
function markAbove(over, i) {
    const box = new THREE.Box3().setFromPoints(over.cornersOf(i));
    const at = box.getCenter(new THREE.Vector3());
    at.z = box.max.z + over.unit * 0.8;
    return at;
}

// The components constrained in place: a leader from the origin up to the mark above the box.
function inPlaceMarks(over, leaders, marked) {
    const frame = new THREE.Matrix4();
    for (const i of over.occ.changes.inPlace)
        if (over.visible[i]) {
            const at = markAbove(over, i);
            leaders.add(originOf(over.local(i, frame)), at, IN_PLACE);
            marked.inPlace.push({ m: new THREE.Matrix4().setPosition(at), size: over.unit * 0.28, colour: IN_PLACE });
        }
}

// Axis k of the csys at m as a bar: `length` along it from the origin, `width` across.
function axisBar(m, k, length, width) {
    const along = new THREE.Vector3(width, width, width).setComponent(k, length);
    const middle = new THREE.Vector3().setComponent(k, length / 2);
    return m.clone().multiply(new THREE.Matrix4().makeTranslation(middle.x, middle.y, middle.z))
        .multiply(new THREE.Matrix4().makeScale(along.x, along.y, along.z));
}

// The layout part's csys and every created one, with their triads, the base and created ones
// marked; named gets each with where it stands.
function csysMarks(over, triads, overTriads, marked, named) {
    const { occ, unit } = over;
    const frame = new THREE.Matrix4();
    for (let i = 0; i < occ.count; ++i) {
        const model = over.modelOf(i);
        if (occ.suppressed[i] || !over.visible[i] || !model.marked)
            continue;
        over.local(i, frame);
        for (const c of model.csys) {
            if (c.suppressed || !(model.layout || c.created))
                continue;
            const m = frame.clone().multiply(frameOf(c.p));
            if (c.created)   // exploded, with the component constrained to it
                m.premultiply(new THREE.Matrix4().setPosition(over.csysOffsetOf(i, c.name)));
            (c.base || c.created ? overTriads : triads).triad(m, unit * (c.created ? 1.8 : 1.3));
            if (c.created) {
                // its axes as bars a few pixels wide, which read on a part of any colour
                // (a line of one pixel on a saturated part blends into it)
                for (let k = 0; k < 3; ++k)
                    marked.axes.push({ m: axisBar(m, k, unit * 1.8, unit * 0.08), size: 1, colour: AXIS_COLOURS[k] });
                marked.created.push({ m, size: unit * 0.3, colour: ACCENT });
            }
            else if (c.base)
                marked.base.push({ m, size: unit * 0.2, colour: BASE });
            named.push({ csys: c, model, position: originOf(m) });
        }
    }
}

// The layout part's csys (and every csys the session created) with their triads, the base
// and created ones marked; components constrained in place marked too. Answers the csys
// that may carry a name.
function placeMarks(over) {
    const marks = new Segments();
    const overTriads = new Segments();
    // Drawn in this order, each over the one before: the leaders and marks of components
    // constrained in place, the created csys, then the base csys (which a created one may
    // share its origin with: the base's smaller mark stays seen within the created one's).
    const marked = { inPlace: [], axes: [], created: [], base: [] };
    const named = [];
    inPlaceMarks(over, overTriads, marked);
    csysMarks(over, marks, overTriads, marked, named);
    keep(over, marks.object(lineMaterial()));
    keep(over, overTriads.object(overMaterial()), OVER);
    showMarkers(over.markers, [...marked.inPlace, ...marked.axes, ...marked.created, ...marked.base]);
    return named;
}

// Each moved component's other state: a ghost, and the way between the two origins.
function placeGhosts(over) {
    const ghosts = new Segments();
    const ghostTriads = new Segments();
    const paths = new Segments();
    const frame = new THREE.Matrix4();
    for (const i of over.occ.changes.moved) {
        if (!over.visible[i])
            continue;
        const other = over.toLocal(over.frameOther(i));
        outline(over, ghosts, other, i, GHOST);
        ghostTriads.triad(other, over.unit, GHOST);
        paths.add(originOf(other), originOf(over.local(i, frame)), ACCENT);
    }
    keep(over, ghosts.object(lineMaterial({ transparent: true, opacity: 0.8 })));
    keep(over, ghostTriads.object(lineMaterial({ transparent: true, opacity: 0.6 })));
    keep(over, paths.object(lineMaterial()));
}

// Everything over the solids put where the state says; answers the csys that may carry a name.
function place(over) {
    takeAway(over);
    placeLines(over);
    const named = placeMarks(over);
    placeGhosts(over);
    return named;
}

// ---- the selection --------------------------------------------------------------------------

// The selection's solid (a sub-assembly's: the solids it holds) drawn again over everything,
// the depth cleared first so that it hides only itself, mostly opaque so that what stood before
// it still shows faintly. One instanced mesh per geometry.
function selectedSolids(over, i) {
    const { occ, visible } = over;
    const byGeometry = new Map();
    for (let j = i; j === i || (j < occ.count && occ.depth[j] > occ.depth[i]); ++j) {
        const solid = visible[j] ? over.solidOf(j) : null;
        if (!solid)
            continue;
        if (!byGeometry.has(solid.geometry))
            byGeometry.set(solid.geometry, []);
        byGeometry.get(solid.geometry).push({ j, solid });
    }
    const frame = new THREE.Matrix4(), placed = new THREE.Matrix4();
    return [...byGeometry].map(([geometry, list], k) => {
        const mesh = instanced(geometry, list.length, over.selectedMaterial);
        list.forEach(({ j, solid }, n) => {
            mesh.setMatrixAt(n, placed.multiplyMatrices(over.local(j, frame), solid.placement));
            mesh.setColorAt(n, solid.colour);
        });
        mesh.frustumCulled = false;
        mesh.renderOrder = k === 0 ? SELECTION : SELECTION + 0.5;
        if (k === 0)
            mesh.onBeforeRender = (renderer) => renderer.clearDepth();
        return mesh;
    });
}

// The selection's box, after the solids and over them.
function selectedBox(over, i) {
    const s = new Segments();
    s.box(over.local(i), over.boxOf(i).clone().expandByScalar(over.unit * 0.06), ACCENT);
    const box = s.object(lineMaterial({ depthTest: false, transparent: true }));
    box.renderOrder = SELECTION + 1;
    return box;
}

// Draws occurrence i as selected (none: undefined or below 0), in place of the one before.
function highlight(over, i) {
    for (const object of over.selection) {
        object.removeFromParent();
        object.dispose?.();
        if (object.isLineSegments)
            object.geometry.dispose();
    }
    over.selection = [];
    if (i === undefined || i < 0 || !over.visible[i])
        return;
    over.selection.push(...selectedSolids(over, i), selectedBox(over, i));
    for (const object of over.selection)
        over.scene.add(object);
}

// edged: whether outline edges are drawn (edgeLines of them); solidOf(i): occurrence i's solid
// as drawn ({geometry, placement} in its frame, null for none).
export function overlays(scene, occ, frames, { unit, outlined, edged, edgeLines, solidOf }, state) {
    const over = {
        scene, occ, unit, outlined, edged, edgeLines, solidOf,
        visible: state.visible,
        modelOf: frames.modelOf, boxOf: frames.boxOf, local: frames.local, toLocal: frames.toLocal,
        frameOther: frames.frameOther, cornersOf: frames.cornersOf, csysOffsetOf: frames.csysOffsetOf,
        dynamic: [],     // what place() put in the scene
        selection: [],   // what highlight() put in the scene
        markers: markerSet(scene),
        selectedMaterial: new THREE.MeshBasicMaterial({ vertexColors: true, transparent: true, opacity: 0.85 }),
    };
    return { place: () => place(over), highlight: (i) => highlight(over, i) };
}
