// Where each occurrence is drawn: its frame in the state shown and in the other one (before or
// after the session), relative to the drawing origin or in the top assembly's frame, and the
// boxes, corners and centres that the camera, the labels and the tests ask for.
import * as THREE from 'three';
import { frameAt } from './data.js';
import { boxCorners } from './lines.js';

export function frameQueries(occ, models, state) {
    const modelOf = (i) => models[occ.model[i]];
    const boxOf = (i) => modelOf(i).bounds;
    // Where occurrence i is in the state shown, and where in the other one, in the top
    // assembly's frame; `local` gives it relative to the drawing origin.
    const frameNow = (i, m = new THREE.Matrix4()) =>
        (state.shown === 'before' && occ.before.has(i) ? m.copy(occ.before.get(i)) : frameAt(occ, i, m));
    const frameOther = (i, m = new THREE.Matrix4()) =>
        (state.shown === 'before' || !occ.before.has(i) ? frameAt(occ, i, m) : m.copy(occ.before.get(i)));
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

    return { modelOf, boxOf, frameNow, frameOther, toLocal, local, cornersOf, boundsOf, centreOf };
}
