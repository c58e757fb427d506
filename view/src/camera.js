// The cameras and their controls: orbit about a target, zoom toward the cursor, never under the
// grid unless asked, perspective or orthographic, framing a box from a standard direction.
// Coordinates are the drawing's (relative to the drawing origin).
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

// From the target toward the camera, for each standard view.
export const VIEWS = {
    top: new THREE.Vector3(0, -1e-3, 1),
    front: new THREE.Vector3(0, -1, 0),
    right: new THREE.Vector3(1, 0, 0),
    iso: new THREE.Vector3(1, -1.5, 0.9),
};

const cameraOf = (view) => view.controls.object;

// Depth range around what is drawn, so that faces close together do not fight.
function fitDepth(view) {
    const { controls, span } = view, c = cameraOf(view);
    const distance = c.position.distanceTo(controls.target);
    const reach = 2 * span + distance / (c.isOrthographicCamera ? 1 : 1e3);
    c.near = c.isOrthographicCamera ? distance - reach : Math.max(distance / 200, 1e-6);
    c.far = distance + reach;
    c.updateProjectionMatrix();
}

function frustum(view) {
    const { size, perspective, orthographic } = view;
    const aspect = size.width / size.height;
    perspective.aspect = aspect;
    Object.assign(orthographic, { left: -size.half * aspect, right: size.half * aspect, top: size.half, bottom: -size.half });
    for (const c of [perspective, orthographic]) {
        c.setViewOffset(size.width, size.height, -size.shift, 0, size.width, size.height);
        c.updateProjectionMatrix();
    }
}

// Frames box (drawing coordinates), seen from direction (the present one when not given).
function aim(view, box, direction) {
    const { controls, size, perspective } = view, c = cameraOf(view);
    const toward = (direction ? direction.clone() : c.position.clone().sub(controls.target)).normalize();
    const sphere = box.getBoundingSphere(new THREE.Sphere());
    const radius = Math.max(sphere.radius, 1e-3);
    const halfAngle = THREE.MathUtils.degToRad(perspective.fov / 2);
    const narrower = Math.min(1, size.width / size.height);
    const distance = radius / Math.sin(Math.atan(Math.tan(halfAngle) * narrower)) * 0.95;
    controls.target.copy(sphere.center);
    c.position.copy(sphere.center).addScaledVector(toward, distance);
    size.half = radius * 1.05 / narrower;
    view.orthographic.zoom = 1;
    frustum(view);
    fitDepth(view);
    if (!controls.update())
        view.render();
}

// Swaps the camera, keeping what is seen about the target the same size.
function project(view, orthographicNow) {
    const { controls, size, perspective, orthographic } = view;
    const from = cameraOf(view), to = orthographicNow ? orthographic : perspective;
    if (from === to)
        return;
    const distance = from.position.distanceTo(controls.target);
    const tan = Math.tan(THREE.MathUtils.degToRad(perspective.fov / 2));
    const direction = from.position.clone().sub(controls.target).normalize();
    if (orthographicNow) {
        size.half = distance * tan;
        orthographic.zoom = 1;
        to.position.copy(from.position);
    } else {
        to.position.copy(controls.target).addScaledVector(direction, size.half / from.zoom / tan);
    }
    controls.object = to;
    frustum(view);
    fitDepth(view);
    controls.update();
    view.render();
}

export function viewControls(canvas, span, render) {
    const perspective = new THREE.PerspectiveCamera(40, 1, 0.1, 1e7);
    const orthographic = new THREE.OrthographicCamera(-1, 1, 1, -1, 0.1, 1e7);
    for (const c of [perspective, orthographic])
        c.up.set(0, 0, 1);
    const controls = new OrbitControls(perspective, canvas);
    Object.assign(controls, { enableDamping: false, screenSpacePanning: true, zoomToCursor: true,
        maxPolarAngle: Math.PI / 2 });
    const size = { width: 1, height: 1, shift: 0, half: 1 };
    const view = { perspective, orthographic, controls, size, span, render };

    controls.addEventListener('change', () => {
        fitDepth(view);
        render();
    });

    return {
        controls,
        aim: (box, direction) => aim(view, box, direction),
        project: (orthographicNow) => project(view, orthographicNow),
        resize(width, height, shift) {
            Object.assign(size, { width, height, shift });
            frustum(view);
        },
        camera: () => cameraOf(view),
        below(allowed) {
            controls.maxPolarAngle = allowed ? Math.PI : Math.PI / 2;
            controls.update();
        },
    };
}
