// What is drawn over the solids, anew each time the state shown or the visibility changes:
// triads, outline edges, the outlines of the sub-assemblies whose contents are drawn, the
// models' csys, the layout part's csys (and every created one) marked, marks on components
// constrained in place, ghosts where moved components were and the way they went; and the
// selection. What the legend names as changed (the created csys, the base csys, the marks of
// components constrained in place) is drawn over every solid, so that no part hides it; the mark
// of a component constrained in place stands above its box, a leader line down to its origin.
// The selection is drawn over everything too: its solid, then its box.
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

// edged: whether outline edges are drawn (edgeLines of them); solidOf(i): occurrence i's solid
// as drawn ({geometry, placement} in its frame, null for none).
export function overlays(scene, occ, frames, { unit, outlined, edged, edgeLines, solidOf }, state) {
    const { modelOf, boxOf, local, toLocal, frameOther, cornersOf, csysOffsetOf } = frames;
    const count = occ.count, visible = state.visible;
    let dynamic = [];
    const markerGeometry = flatBox();
    const markerMaterial = new THREE.MeshBasicMaterial({ vertexColors: true, depthTest: false, depthWrite: false });
    const markersOf = (n) => {
        const mesh = instanced(markerGeometry, n, markerMaterial);
        mesh.renderOrder = OVER + 1;
        return mesh;
    };
    let markers = markersOf(0);
    scene.add(markers);

    function keep(object, order = 0) {
        if (object) {
            object.renderOrder = order;
            scene.add(object);
            dynamic.push(object);
        }
    }

    // Occurrence i's outline placed by frame: its shape's edges while edges are drawn, else its box.
    function outline(segments, frame, i, colour) {
        const model = modelOf(i);
        if (model.drawn && edged)
            segments.placed(new THREE.Matrix4().multiplyMatrices(frame, model.shapePlacement), model.drawn.edges, colour);
        else
            segments.box(frame, boxOf(i), colour);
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
        const over = new Segments();
        // Drawn in this order, each over the one before: the leaders and marks of components
        // constrained in place, the created csys, then the base csys (which a created one may
        // share its origin with: the base's smaller mark stays seen within the created one's).
        const marked = { inPlace: [], axes: [], created: [], base: [] };
        const named = [];
        for (const i of occ.changes.inPlace)
            if (visible[i]) {
                const at = markAbove(i);
                over.add(originOf(local(i, frame)), at, IN_PLACE);
                marked.inPlace.push({ m: new THREE.Matrix4().setPosition(at), size: unit * 0.28, colour: IN_PLACE });
            }
        for (let i = 0; i < count; ++i) {
            const model = modelOf(i);
            if (occ.suppressed[i] || !visible[i] || !model.marked)
                continue;
            local(i, frame);
            for (const c of model.csys) {
                if (c.suppressed || !(model.layout || c.created))
                    continue;
                const m = frame.clone().multiply(frameOf(c.p));
                if (c.created)   // exploded, with the component constrained to it
                    m.premultiply(new THREE.Matrix4().setPosition(csysOffsetOf(i, c.name)));
                (c.base || c.created ? over : marks).triad(m, unit * (c.created ? 1.8 : 1.3));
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
        keep(marks.object(lineMaterial()));
        keep(over.object(overMaterial()), OVER);
        showMarkers([...marked.inPlace, ...marked.axes, ...marked.created, ...marked.base]);
        return named;
    }

    // Axis k of the csys at m as a bar: `length` along it from the origin, `width` across.
    function axisBar(m, k, length, width) {
        const along = new THREE.Vector3(width, width, width).setComponent(k, length);
        const middle = new THREE.Vector3().setComponent(k, length / 2);
        return m.clone().multiply(new THREE.Matrix4().makeTranslation(middle.x, middle.y, middle.z))
            .multiply(new THREE.Matrix4().makeScale(along.x, along.y, along.z));
    }

    // Where the mark of a component constrained in place stands: above the middle of its box (in
    // the top assembly's z), clear of it.
    function markAbove(i) {
        const box = new THREE.Box3().setFromPoints(cornersOf(i));
        const at = box.getCenter(new THREE.Vector3());
        at.z = box.max.z + unit * 0.8;
        return at;
    }

    function showMarkers(marked) {
        if (marked.length > markers.instanceMatrix.count) {
            markers.removeFromParent();
            markers.dispose();
            markers = markersOf(marked.length);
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

    // Everything over the solids put where the state says; answers the csys that may carry a name.
    function place() {
        for (const object of dynamic) {
            object.removeFromParent();
            object.geometry?.dispose();
        }
        dynamic = [];
        placeLines();
        const named = placeMarks();
        placeGhosts();
        return named;
    }

    // The selection: its solid (a sub-assembly's: the solids it holds) drawn again over
    // everything, the depth cleared first so that it hides only itself, mostly opaque so that what
    // stood before it still shows faintly; then its box. One instanced mesh per geometry.
    let selection = [];
    const selectedMaterial = new THREE.MeshBasicMaterial({ vertexColors: true, transparent: true, opacity: 0.85 });
    function selectedSolids(i) {
        const byGeometry = new Map();
        for (let j = i; j === i || (j < count && occ.depth[j] > occ.depth[i]); ++j) {
            const solid = visible[j] ? solidOf(j) : null;
            if (!solid)
                continue;
            if (!byGeometry.has(solid.geometry))
                byGeometry.set(solid.geometry, []);
            byGeometry.get(solid.geometry).push({ j, solid });
        }
        const frame = new THREE.Matrix4(), placed = new THREE.Matrix4();
        return [...byGeometry].map(([geometry, list], k) => {
            const mesh = instanced(geometry, list.length, selectedMaterial);
            list.forEach(({ j, solid }, n) => {
                mesh.setMatrixAt(n, placed.multiplyMatrices(local(j, frame), solid.placement));
                mesh.setColorAt(n, solid.colour);
            });
            mesh.frustumCulled = false;
            mesh.renderOrder = k === 0 ? SELECTION : SELECTION + 0.5;
            if (k === 0)
                mesh.onBeforeRender = (renderer) => renderer.clearDepth();
            return mesh;
        });
    }
    function highlight(i) {
        for (const object of selection) {
            object.removeFromParent();
            object.dispose?.();
            if (object.isLineSegments)
                object.geometry.dispose();
        }
        selection = [];
        if (i === undefined || i < 0 || !visible[i])
            return;
        selection.push(...selectedSolids(i));
        const s = new Segments();
        s.box(local(i), boxOf(i).clone().expandByScalar(unit * 0.06), ACCENT);
        const box = s.object(lineMaterial({ depthTest: false, transparent: true }));   // after the solids
        box.renderOrder = SELECTION + 1;
        selection.push(box);
        for (const object of selection)
            scene.add(object);
    }

    return { place, highlight };
}
