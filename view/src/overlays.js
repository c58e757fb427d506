// What is drawn over the solids, anew each time the state shown or the visibility changes:
// triads, outline edges, the outlines of the sub-assemblies whose contents are drawn, the
// models' csys, the layout part's csys (and every created one) marked, marks on components
// constrained in place, ghosts where moved components were and the way they went; and the
// selection's box.
import * as THREE from 'three';
import { frameOf, originOf } from './data.js';
import { AXIS_COLOURS, Segments, lineMaterial } from './lines.js';
import { SUPPRESSED, instanced } from './solids.js';

const ACCENT = 0xe8890c;
const IN_PLACE = 0x2a9d8f;
const GHOST = 0x7c8da1;
const OUTLINE = 0x3d4a58;

// edged: whether outline edges are drawn (edgeLines of them); boxGeometry: the markers' mesh.
export function overlays(scene, occ, frames, { unit, outlined, edged, edgeLines, boxGeometry }, state) {
    const { modelOf, boxOf, local, toLocal, frameOther } = frames;
    const count = occ.count, visible = state.visible;
    let dynamic = [];
    let markers = instanced(boxGeometry, 0);
    scene.add(markers);

    function keep(object) {
        if (object) {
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

    return { place, highlight };
}
