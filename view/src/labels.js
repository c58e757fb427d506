// Names in the view, laid out on the screen after every frame so that no two overlap: each label
// tries a few places beside what it names (beside a component's box, not on it) and is left out
// when none is free. Labels come in order of importance: the selection, the hovered component,
// the changes, the csys; a label placed first keeps its place.
import * as THREE from 'three';
import { element } from './text.js';

const GAP = 4;      // pixels between a label and what it names

const overlaps = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const inside = (r, width, height) => r.x >= 0 && r.y >= 0 && r.x + r.w <= width && r.y + r.h <= height;

// The screen rectangle around points (drawing coordinates); null when one lies behind the camera.
export function screenRect(points, camera, width, height) {
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    const p = new THREE.Vector3();
    for (const point of points) {
        p.copy(point).project(camera);
        if (p.z > 1 || p.z < -1)
            return null;
        const x = (p.x + 1) / 2 * width, y = (1 - p.y) / 2 * height;
        x0 = Math.min(x0, x); x1 = Math.max(x1, x);
        y0 = Math.min(y0, y); y1 = Math.max(y1, y);
    }
    return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

// Where a label of size (w, h) may go beside anchor rectangle a, best first.
function candidates(a, w, h) {
    const cx = a.x + a.w / 2 - w / 2, cy = a.y + a.h / 2 - h / 2;
    return [
        { x: cx, y: a.y - h - GAP }, { x: cx, y: a.y + a.h + GAP },
        { x: a.x + a.w + GAP, y: cy }, { x: a.x - w - GAP, y: cy },
        { x: a.x + a.w + GAP, y: a.y - h - GAP }, { x: a.x - w - GAP, y: a.y + a.h + GAP },
    ].map((c) => ({ x: Math.round(c.x), y: Math.round(c.y), w, h }));
}

// A layer of labels over the view, shown while the page's state says so (state.labels). Each
// label: { text, sub, kind, points } with points the drawing coordinates it names (a box's
// corners, or one point).
export function labelLayer(container, state) {
    const layer = element('div');
    layer.id = 'label-layer';
    container.append(layer);
    let labels = [];

    function set(list) {
        layer.replaceChildren();
        labels = list.map((l) => {
            const e = element('div', `label ${l.kind}`, l.text);
            if (l.sub)
                e.append(element('div', 'how', l.sub));
            layer.append(e);
            return { ...l, element: e };
        });
        for (const l of labels) {
            const size = l.element.getBoundingClientRect();
            l.w = Math.ceil(size.width);
            l.h = Math.ceil(size.height);
        }
    }

    // Places the labels for this camera; `blocked` are screen rectangles no label may cover
    // (the panel), `keep(point)` false for a point not drawn (cut away).
    function layout(camera, width, height, blocked = [], keep = () => true) {
        const placed = [...blocked];
        const anchors = labels.map((l) => (state.labels && l.points.every(keep) ? screenRect(l.points, camera, width, height) : null));
        // What names a component should not cover another named component, while that is small.
        const small = anchors.filter((a) => a && a.w * a.h < width * height / 16);
        labels.forEach((l, k) => {
            const a = anchors[k];
            const free = (r, strict) => inside(r, width, height) && !placed.some((p) => overlaps(r, p)) &&
                (!strict || !small.some((s) => s !== a && overlaps(r, s)));
            const options = a ? candidates(a, l.w, l.h) : [];
            const spot = options.find((r) => free(r, true)) || options.find((r) => free(r, false));
            l.element.style.display = spot ? '' : 'none';
            if (spot) {
                placed.push(spot);
                l.element.style.transform = `translate(${spot.x}px, ${spot.y}px)`;
            }
        });
    }

    return { set, layout };
}
