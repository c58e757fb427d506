// The section plane: a cut across x, y or z at a place the slider sets, keeping the near side
// or, flipped, the far one. Every drawn object but the grid is cut (no caps on the cut faces).
import * as THREE from 'three';
import { $ } from './text.js';

const AXES = { x: new THREE.Vector3(1, 0, 0), y: new THREE.Vector3(0, 1, 0), z: new THREE.Vector3(0, 0, 1) };
const STEPS = 1000;   // slider positions across the assembly

// extent: the box around what is drawn (drawing coordinates).
export function sectionPlane(scene, grid, extent, changed) {
    const plane = new THREE.Plane();
    const planes = [];
    const cut = { axis: null, at: 0.5, flipped: false };

    // Where the cut lies along the axis, the slider's fraction of the extent.
    const position = () => extent.min[cut.axis] + (extent.max[cut.axis] - extent.min[cut.axis]) * cut.at;
    function apply() {
        planes.length = 0;
        if (cut.axis) {
            // Kept: where the normal points to; a point p is kept when normal·p + constant >= 0.
            plane.normal.copy(AXES[cut.axis]).multiplyScalar(cut.flipped ? 1 : -1);
            plane.constant = cut.flipped ? -position() : position();
            planes.push(plane);
        }
        scene.traverse((object) => {
            if (object.material && object !== grid)
                object.material.clippingPlanes = planes;
        });
        for (const axis of Object.keys(AXES))
            $(`section-${axis}`).classList.toggle('on', cut.axis === axis);
        $('section-at').disabled = $('section-flip').disabled = !cut.axis;
        $('section-flip').classList.toggle('on', cut.flipped);
    }
    function set({ axis = cut.axis, at = cut.at, flipped = cut.flipped } = {}) {
        Object.assign(cut, { axis, at: Math.min(1, Math.max(0, at)), flipped });
        $('section-at').value = String(Math.round(cut.at * STEPS));
        apply();
        changed();
    }
    for (const axis of Object.keys(AXES))
        $(`section-${axis}`).addEventListener('click', () => set({ axis: cut.axis === axis ? null : axis }));
    $('section-at').max = String(STEPS);
    $('section-at').addEventListener('input', (e) => set({ at: Number(e.target.value) / STEPS }));
    $('section-flip').addEventListener('click', () => set({ flipped: !cut.flipped }));

    return {
        set, apply,
        // Is point p (drawing coordinates) on the kept side?
        keeps: (p) => !cut.axis || plane.distanceToPoint(p) >= 0,
        get state() { return { ...cut }; },
    };
}
