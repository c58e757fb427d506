// The section plane: a cut across x, y or z at a place the slider sets, keeping the near side
// or, flipped, the far one. Every drawn object but the grid is cut (no caps on the cut faces).
import * as THREE from 'three';
import { $ } from './text.js';

const AXES = { x: new THREE.Vector3(1, 0, 0), y: new THREE.Vector3(0, 1, 0), z: new THREE.Vector3(0, 0, 1) };
const STEPS = 1000;   // slider positions across the assembly

// extent: the box around what is drawn (drawing coordinates). The cut is the page's state
// (state.section): set by the tool bar's buttons and slider, applied whenever it changes and
// whenever the drawing is placed anew.
export function sectionPlane(scene, grid, extent, state) {
    const plane = new THREE.Plane();
    const planes = [];
    const cut = () => state.section;

    // Where the cut lies along the axis, the slider's fraction of the extent.
    const position = () => extent.min[cut().axis] + (extent.max[cut().axis] - extent.min[cut().axis]) * cut().at;
    function apply() {
        const { axis, flipped } = cut();
        planes.length = 0;
        if (axis) {
            // Kept: where the normal points to; a point p is kept when normal·p + constant >= 0.
            plane.normal.copy(AXES[axis]).multiplyScalar(flipped ? 1 : -1);
            plane.constant = flipped ? -position() : position();
            planes.push(plane);
        }
        scene.traverse((object) => {
            if (object.material && object !== grid)
                object.material.clippingPlanes = planes;
        });
        for (const a of Object.keys(AXES))
            $(`section-${a}`).classList.toggle('on', axis === a);
        $('section-at').disabled = $('section-flip').disabled = !axis;
        $('section-flip').classList.toggle('on', flipped);
    }
    for (const axis of Object.keys(AXES))
        $(`section-${axis}`).addEventListener('click', () => state.cut({ axis: cut().axis === axis ? null : axis }));
    $('section-at').max = String(STEPS);
    $('section-at').addEventListener('input', (e) => state.cut({ at: Number(e.target.value) / STEPS }));
    $('section-flip').addEventListener('click', () => state.cut({ flipped: !cut().flipped }));
    state.signals.sectionChanged.add(() => {
        $('section-at').value = String(Math.round(cut().at * STEPS));
        apply();
    });
    state.signals.placed.add(apply);

    return {
        // Is point p (drawing coordinates) on the kept side?
        keeps: (p) => !cut().axis || plane.distanceToPoint(p) >= 0,
    };
}
