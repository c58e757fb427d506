// Where each occurrence is drawn: its frame in the state shown and in the other one (before or
// after the session), moved out as far as the exploded view says, relative to the drawing origin
// or in the top assembly's frame, and the boxes, corners and centres that the camera, the labels
// and the tests ask for.
import * as THREE from 'three';
import { frameAt } from './data.js';
import { boxCorners } from './lines.js';

// The exploded view: each top-level component, with all it holds, moved out from the assembly's
// centre by state.explode times the distance of its own centre from it; the layout part's
// components stay. A centre is the middle of the boxes of the solids (an occurrence without a
// box: its origin) in the state shown. A created csys moves with the component constrained to it.
function explosion(occ, models, state, frameShown) {
    const topOf = new Int32Array(occ.count);
    for (let i = 0; i < occ.count; ++i)
        topOf[i] = occ.parent[i] < 0 ? i : topOf[occ.parent[i]];
    const away = new Map();   // per state shown: each top-level component's centre less the assembly's
    function awayFromCentre() {
        const boxes = new Map(), all = new THREE.Box3(), frame = new THREE.Matrix4();
        for (let i = 0; i < occ.count; ++i) {
            const t = topOf[i];
            if (occ.children[i] > 0 || models[occ.model[t]].layout)
                continue;
            const model = models[occ.model[i]];
            frameShown(i, frame);
            const points = model.box ? boxCorners(model.bounds, frame) : [new THREE.Vector3().setFromMatrixPosition(frame)];
            if (!boxes.has(t))
                boxes.set(t, new THREE.Box3());
            for (const p of points) {
                boxes.get(t).expandByPoint(p);
                all.expandByPoint(p);
            }
        }
        const centre = all.getCenter(new THREE.Vector3());
        return new Map([...boxes].map(([t, box]) => [t, box.getCenter(new THREE.Vector3()).sub(centre)]));
    }
    // The component constrained to each created csys, by the csys's layout occurrence and name.
    let constrainedTo = null;
    function constrained() {
        const at = new Map(occ.path.map((p, i) => [p, i]));
        const map = new Map();
        for (const d of occ.details.values())
            for (const text of d.constraints || []) {
                const to = text.lastIndexOf(' to '), target = text.slice(to + 4), slash = target.lastIndexOf('/');
                const parent = occ.parent[d.i];
                const layout = at.get((parent >= 0 ? `${occ.path[parent]}/` : '') + target.slice(0, slash));
                if (to >= 0 && slash >= 0 && layout !== undefined)
                    map.set(`${layout} ${target.slice(slash + 1)}`, d.i);
            }
        return map;
    }
    const none = new THREE.Vector3();
    // How far occurrence i is moved out now.
    function offsetOf(i) {
        if (!state.explode)
            return none;
        if (!away.has(state.shown))
            away.set(state.shown, awayFromCentre());
        const v = away.get(state.shown).get(topOf[i]);
        return v ? v.clone().multiplyScalar(state.explode) : none;
    }
    // How far the csys `name` of layout occurrence i is moved out now, beyond the occurrence.
    function csysOffsetOf(i, name) {
        if (!state.explode)
            return none;
        constrainedTo = constrainedTo || constrained();
        const j = constrainedTo.get(`${i} ${name}`);
        return j === undefined ? none : offsetOf(j).sub(offsetOf(i));
    }
    return { offsetOf, csysOffsetOf };
}

export function frameQueries(occ, models, state) {
    const modelOf = (i) => models[occ.model[i]];
    const boxOf = (i) => modelOf(i).bounds;
    const shifted = (m, v) => {
        m.elements[12] += v.x;
        m.elements[13] += v.y;
        m.elements[14] += v.z;
        return m;
    };
    // Where occurrence i is in the state shown (unexploded), and where in the other one.
    const frameShown = (i, m = new THREE.Matrix4()) =>
        (state.shown === 'before' && occ.before.has(i) ? m.copy(occ.before.get(i)) : frameAt(occ, i, m));
    const frameOtherShown = (i, m = new THREE.Matrix4()) =>
        (state.shown === 'before' || !occ.before.has(i) ? frameAt(occ, i, m) : m.copy(occ.before.get(i)));
    const { offsetOf, csysOffsetOf } = explosion(occ, models, state, frameShown);
    // Where occurrence i is drawn now, and where in the other state, in the top assembly's
    // frame; `local` gives it relative to the drawing origin. Unexploded, the frames as written.
    const frameNow = (i, m = new THREE.Matrix4()) =>
        (state.explode ? shifted(frameShown(i, m), offsetOf(i)) : frameShown(i, m));
    const frameOther = (i, m = new THREE.Matrix4()) =>
        (state.explode ? shifted(frameOtherShown(i, m), offsetOf(i)) : frameOtherShown(i, m));
    const toLocal = (m) => {
        m.elements[12] -= occ.origin.x;
        m.elements[13] -= occ.origin.y;
        m.elements[14] -= occ.origin.z;
        return m;
    };
    const local = (i, m = new THREE.Matrix4()) => toLocal(frameNow(i, m));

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

    return { modelOf, boxOf, frameNow, frameOther, toLocal, local, cornersOf, boundsOf, centreOf, csysOffsetOf };
}
