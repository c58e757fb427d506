// The page hostsim --view writes: draws the scene data hostsim put in #scene-data with three.js.
// Every position comes from that data; the page only places objects there. What it drew is
// exposed as window.hostsimView (read by the browser tests).
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { CSS2DRenderer, CSS2DObject } from 'three/addons/renderers/CSS2DRenderer.js';

const AXIS_COLOURS = [0xd63a3a, 0x2e9e48, 0x2f6fd6];
const ACCENT = 0xe8890c;
const GHOST = 0x7c8da1;
const SUPPRESSED = 0xb7bec7;
const MAX_LABELS = 120;        // component (and layout csys) labels beyond the changed (created) ones
const MAX_EDGED = 5000;        // boxes drawn with their edges outlined

const $ = (id) => document.getElementById(id);
const view = (window.hostsimView = { ready: false, errors: [] });

// ---- numbers and text -------------------------------------------------------------------------

function fmt(v, decimals = 6) {
    let text = Number(v).toFixed(decimals);
    if (text.includes('.'))
        text = text.replace(/0+$/, '').replace(/\.$/, '');
    return text === '-0' ? '0' : text;
}
const fmtVec = (v, unit = '') => v.map((c) => fmt(c) + unit).join(', ');

function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className)
        e.className = className;
    if (text !== undefined)
        e.textContent = text;
    return e;
}

// ---- positions hostsim wrote -------------------------------------------------------------------

const vec = (a) => new THREE.Vector3(a[0], a[1], a[2]);
// The frame hostsim wrote: its axes are the matrix's first three columns, its origin the fourth.
const frameOf = (p) => new THREE.Matrix4().set(
    p.x[0], p.y[0], p.z[0], p.o[0],
    p.x[1], p.y[1], p.z[1], p.o[1],
    p.x[2], p.y[2], p.z[2], p.o[2],
    0, 0, 0, 1);
const originOf = (m) => new THREE.Vector3().setFromMatrixPosition(m);

// ---- the occurrences: columns, one entry per occurrence (twelve numbers each in p) --------------

function readOccurrences(columns) {
    const suppressed = new Uint8Array(columns.count);
    columns.suppressed.forEach((i) => (suppressed[i] = 1));
    return { ...columns, columns, suppressed, nearZ: new Set(columns.near_z),
        details: new Map(columns.details.map((d) => [d.i, d])) };
}

// Occurrence i's frame as hostsim wrote it (origin, then the x, y and z axes), into m.
function frameAt(occ, i, m) {
    const p = occ.p, k = 12 * i;
    return m.set(
        p[k + 3], p[k + 6], p[k + 9], p[k],
        p[k + 4], p[k + 7], p[k + 10], p[k + 1],
        p[k + 5], p[k + 8], p[k + 11], p[k + 2],
        0, 0, 0, 1);
}

// Occurrence i as one object: what the details show, and what the tests read.
function occurrenceRecord(occ, i) {
    const d = occ.details.get(i) || {};
    const three = (a) => [a[3 * i], a[3 * i + 1], a[3 * i + 2]];
    const p = occ.p.slice(12 * i, 12 * i + 12);
    return {
        path: occ.path[i], model: occ.model[i], depth: occ.depth[i], suppressed: !!occ.suppressed[i],
        p: { o: p.slice(0, 3), x: p.slice(3, 6), y: p.slice(6, 9), z: p.slice(9, 12) },
        constraints: d.constraints || [], turns: three(occ.turns), moves: three(occ.moves),
        near_z: occ.nearZ.has(i), hidden: d.hidden || 0, hidden_text: d.hidden_text, change: d.change || null,
    };
}

const rgbCache = new Map();
const rgb = (hex) => rgbCache.get(hex) || rgbCache.set(hex, new THREE.Color(hex).toArray()).get(hex);

// Line segments in one draw: pairs of points, one colour per point. Every line set of the
// page shares one kind of material, so the page compiles few shader programs (slow in software).
class Segments {
    constructor(lines = 64) {
        this.points = new Float32Array(6 * Math.max(lines, 1));
        this.colours = new Float32Array(6 * Math.max(lines, 1));
        this.used = 0;
    }
    line(ax, ay, az, bx, by, bz, c) {
        if (this.used + 6 > this.points.length) {
            const grow = (old) => {
                const bigger = new Float32Array(old.length * 2);
                bigger.set(old);
                return bigger;
            };
            this.points = grow(this.points);
            this.colours = grow(this.colours);
        }
        const p = this.points, k = this.colours, i = this.used;
        p[i] = ax; p[i + 1] = ay; p[i + 2] = az; p[i + 3] = bx; p[i + 4] = by; p[i + 5] = bz;
        k[i] = k[i + 3] = c[0]; k[i + 1] = k[i + 4] = c[1]; k[i + 2] = k[i + 5] = c[2];
        this.used += 6;
    }
    add(a, b, colour) {
        this.line(a.x, a.y, a.z, b.x, b.y, b.z, rgb(colour));
    }
    // The three axes of frame m (its columns), each of length `length`.
    triad(m, length, colours = AXIS_COLOURS) {
        const e = m.elements;
        for (let i = 0; i < 3; ++i)
            this.line(e[12], e[13], e[14], e[12] + e[4 * i] * length, e[13] + e[4 * i + 1] * length,
                e[14] + e[4 * i + 2] * length, rgb(Array.isArray(colours) ? colours[i] : colours));
    }
    // The twelve edges of box (min, max) placed by frame m.
    box(m, box, colour) {
        const corners = [];
        for (let i = 0; i < 8; ++i)
            corners.push(new THREE.Vector3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                i & 4 ? box.max.z : box.min.z).applyMatrix4(m));
        for (let i = 0; i < 8; ++i)
            for (const bit of [1, 2, 4])
                if (!(i & bit))
                    this.add(corners[i], corners[i | bit], colour);
    }
    // The lines as one object; null when there are none.
    object(material) {
        if (!this.used)
            return null;
        const geometry = new THREE.BufferGeometry();
        geometry.setAttribute('position', new THREE.BufferAttribute(this.points.subarray(0, this.used), 3));
        geometry.setAttribute('color', new THREE.BufferAttribute(this.colours.subarray(0, this.used), 3));
        return new THREE.LineSegments(geometry, material);
    }
}

const lineMaterial = (options = {}) => new THREE.LineBasicMaterial({ vertexColors: true, ...options });

// A text at a point; the renderer moves the outer element, the inner one carries the look.
function label(text, className, position) {
    const outer = element('div');
    outer.append(element('div', 'label ' + (className || ''), text));
    const object = new CSS2DObject(outer);
    object.position.copy(position);
    return object;
}

// ---- the scene ---------------------------------------------------------------------------------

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

function build(data, occ) {
    const models = data.models;
    const count = occ.count;
    // The changed occurrences, and where each was before the session.
    const changed = [...occ.details.values()].filter((d) => d.change).map((d) => d.i);
    const before = new Map(changed.map((i) => [i, frameOf(occ.details.get(i).change.before)]));

    // The size of things: triads and default boxes scale with the assembly.
    const extent = new THREE.Box3().expandByPoint(new THREE.Vector3());
    const point = new THREE.Vector3();
    for (let i = 0; i < count; ++i)
        extent.expandByPoint(point.fromArray(occ.p, 12 * i));
    const span = Math.max(extent.getSize(new THREE.Vector3()).length(), 1);
    const spacing = count > 1 ? spacingOf(extent.getSize(new THREE.Vector3()), count) : span;
    const unit = Math.max(Math.min(span * 0.05, spacing * 0.5), 1e-3);
    const defaultBox = new THREE.Box3(new THREE.Vector3(-0.4, -0.4, -0.4).multiplyScalar(unit),
        new THREE.Vector3(0.4, 0.4, 0.4).multiplyScalar(unit));
    // Per model: its box, the box's placement in the model, the csys away from its origin.
    const identity = new THREE.Matrix4();
    models.forEach((m, i) => {
        m.bounds = m.box ? new THREE.Box3(vec(m.box.min), vec(m.box.max)) : defaultBox;
        const size = m.bounds.getSize(new THREE.Vector3()).max(new THREE.Vector3(1e-6, 1e-6, 1e-6));
        m.boxPlacement = new THREE.Matrix4().compose(m.bounds.getCenter(new THREE.Vector3()), new THREE.Quaternion(), size);
        m.colour = modelColour(m.name);
        m.offCsys = m.layout ? [] : m.csys.filter((c) => !c.suppressed).map((c) => frameOf(c.p)).filter((f) => !f.equals(identity));
        m.marked = m.layout || m.csys.some((c) => c.created);
        m.index = i;
    });
    const boxOf = (i) => models[occ.model[i]].bounds;

    const scene = new THREE.Scene();
    const labels = new THREE.Group();
    scene.add(labels);

    // Grid under the assembly, in the top assembly's xy plane.
    const step = Math.pow(10, Math.floor(Math.log10(span / 4)));
    const cells = Math.ceil(span * 1.3 / step / 2) * 2;
    const grid = new THREE.GridHelper(cells * step, cells, 0xaab6c3, 0xd0d8e0);
    grid.rotation.x = Math.PI / 2;
    const centre = extent.getCenter(new THREE.Vector3());
    grid.position.set(Math.round(centre.x / step) * step, Math.round(centre.y / step) * step, extent.min.z - unit);
    grid.material.transparent = true;
    grid.material.opacity = 0.6;
    scene.add(grid);

    // The top assembly's own csys at its origin, with named axes.
    const top = new Segments();
    top.triad(new THREE.Matrix4(), unit * 2.2);
    scene.add(top.object(lineMaterial()));
    for (let i = 0; i < 3; ++i)
        labels.add(label('xyz'[i], 'axis', new THREE.Vector3().setComponent(i, unit * 2.45)));

    // Components: instanced boxes, one instance each, grouped by state.
    // Faces shaded once, by their direction in the part: cheap to draw, also in software.
    const geometry = new THREE.BoxGeometry(1, 1, 1);
    const normals = geometry.getAttribute('normal');
    const light = new THREE.Vector3(0.45, -0.65, 1).normalize();
    const shades = [];
    for (let i = 0; i < normals.count; ++i) {
        const shade = 0.68 + 0.32 * new THREE.Vector3().fromBufferAttribute(normals, i).dot(light);
        shades.push(shade, shade, shade);
    }
    geometry.setAttribute('color', new THREE.Float32BufferAttribute(shades, 3));
    const active = [];
    const suppressed = [];
    for (let i = 0; i < count; ++i)
        (occ.suppressed[i] ? suppressed : active).push(i);
    // Boxes of every kind share one material kind: instanced, coloured by instance.
    const boxes = (instances, options = {}) => {
        const mesh = new THREE.InstancedMesh(geometry, new THREE.MeshBasicMaterial({ vertexColors: true, ...options }),
            Math.max(instances, 1));
        mesh.count = instances;
        mesh.setColorAt(0, new THREE.Color(SUPPRESSED));
        return mesh;
    };
    const activeMesh = boxes(active.length);
    const suppressedMesh = boxes(suppressed.length, { transparent: true, opacity: 0.35, depthWrite: false });
    active.forEach((i, k) => activeMesh.setColorAt(k, models[occ.model[i]].colour));
    const grey = new THREE.Color(SUPPRESSED);
    suppressed.forEach((i, k) => suppressedMesh.setColorAt(k, grey));
    scene.add(activeMesh, suppressedMesh);
    let markers = boxes(0);
    scene.add(markers);

    // Where occurrence i is drawn in the state shown (into m), and where in the other state.
    const state = { name: 'after', dynamic: [] };
    const frameNow = (i, m = new THREE.Matrix4()) =>
        (state.name === 'before' && before.has(i) ? m.copy(before.get(i)) : frameAt(occ, i, m));
    const frameOther = (i, m = new THREE.Matrix4()) =>
        (state.name === 'before' ? frameAt(occ, i, m) : m.copy(before.get(i)));
    const placed = new THREE.Matrix4();
    const boxMatrix = (i, m) => placed.multiplyMatrices(m, models[occ.model[i]].boxPlacement);
    const topLevel = occ.depth.reduce((sum, d) => sum + (d === 1), 0);
    // The layout's csys other than the base (and created ones) are named while they are few.
    let layoutNames = 0;
    for (let i = 0; i < count; ++i) {
        const model = models[occ.model[i]];
        if (model.layout && !occ.suppressed[i])
            layoutNames += model.csys.filter((c) => !c.suppressed && !c.base && !c.created).length;
    }

    // What moves with the state: instances, triads, csys, ghosts and their labels.
    function place() {
        for (const object of state.dynamic) {
            object.removeFromParent();
            object.geometry?.dispose();
        }
        state.dynamic = [];
        const keep = (object, parent = scene) => {
            if (object) {
                parent.add(object);
                state.dynamic.push(object);
            }
        };
        const frame = new THREE.Matrix4();
        active.forEach((i, k) => activeMesh.setMatrixAt(k, boxMatrix(i, frameNow(i, frame))));
        suppressed.forEach((i, k) => suppressedMesh.setMatrixAt(k, boxMatrix(i, frameNow(i, frame))));
        activeMesh.instanceMatrix.needsUpdate = true;
        suppressedMesh.instanceMatrix.needsUpdate = true;
        activeMesh.computeBoundingSphere();
        suppressedMesh.computeBoundingSphere();

        const triads = new Segments(3 * active.length);
        const greyTriads = new Segments(3 * suppressed.length);
        const csysTriads = new Segments();
        const edges = new Segments(count <= MAX_EDGED ? 12 * count : 0);
        for (let i = 0; i < count; ++i) {
            frameNow(i, frame);
            if (occ.suppressed[i])
                greyTriads.triad(frame, unit, SUPPRESSED);
            else
                triads.triad(frame, unit);
            if (count <= MAX_EDGED)
                edges.box(frame, boxOf(i), 0x3d4a58);
            if (!occ.suppressed[i])
                for (const c of models[occ.model[i]].offCsys)
                    csysTriads.triad(placed.multiplyMatrices(frame, c), unit * 0.6);
        }
        keep(triads.object(lineMaterial()));
        keep(greyTriads.object(lineMaterial({ transparent: true, opacity: 0.5 })));
        keep(csysTriads.object(lineMaterial({ transparent: true, opacity: 0.55 })));
        keep(edges.object(lineMaterial({ transparent: true, opacity: 0.35 })));

        // The layout part's csys (and every csys the session created), named, the base marked.
        const marks = new Segments();
        const marked = [];
        for (let i = 0; i < count; ++i) {
            const model = models[occ.model[i]];
            if (occ.suppressed[i] || !model.marked)
                continue;
            frameNow(i, frame);
            for (const c of model.csys) {
                if (c.suppressed || !(model.layout || c.created))
                    continue;
                const m = frame.clone().multiply(frameOf(c.p));
                marks.triad(m, unit * (c.created ? 1.8 : 1.3), c.created ? ACCENT : AXIS_COLOURS);
                if (c.base || c.created)
                    marked.push({ m, size: unit * (c.created ? 0.3 : 0.22), colour: c.created ? ACCENT : 0x1d2733 });
                if (!c.base && !c.created && layoutNames > MAX_LABELS)
                    continue;
                const text = c.created ? `${c.name} · created` : c.base ? `${c.name} · base` : c.name;
                keep(label(text, 'csys ' + (c.created ? 'new' : c.base ? 'base' : ''), originOf(m)), labels);
            }
        }

        keep(marks.object(lineMaterial()));
        markers.count = Math.min(marked.length, markers.instanceMatrix.count);
        if (marked.length > markers.instanceMatrix.count) {
            markers.removeFromParent();
            markers.dispose();
            markers = boxes(marked.length);
            scene.add(markers);
        }
        marked.forEach(({ m, size, colour }, k) => {
            markers.setMatrixAt(k, new THREE.Matrix4().makeScale(size, size, size).premultiply(m));
            markers.setColorAt(k, new THREE.Color(colour));
        });
        markers.instanceMatrix.needsUpdate = true;
        if (markers.instanceColor)
            markers.instanceColor.needsUpdate = true;
        markers.computeBoundingSphere();

        // The other state of each changed component: a ghost, and the way between.
        const ghosts = new Segments();
        const ghostTriads = new Segments();
        const paths = new Segments();
        for (const i of changed) {
            const other = frameOther(i);
            ghosts.box(other, boxOf(i), GHOST);
            ghostTriads.triad(other, unit, GHOST);
            paths.add(originOf(before.get(i)), originOf(frameAt(occ, i, frame)), ACCENT);
        }
        keep(ghosts.object(lineMaterial({ transparent: true, opacity: 0.8 })));
        keep(ghostTriads.object(lineMaterial({ transparent: true, opacity: 0.6 })));
        keep(paths.object(lineMaterial()));

        // Component labels: the changed ones, then the top level while there are few.
        const named = [...changed];
        if (topLevel <= MAX_LABELS)
            for (let i = 0; i < count && named.length < MAX_LABELS; ++i)
                if (!before.has(i) && occ.depth[i] === 1)
                    named.push(i);
        for (const i of named) {
            const change = before.has(i) ? occ.details.get(i).change : null;
            const text = occ.suppressed[i] ? `${occ.path[i]} ${models[occ.model[i]].name} (suppressed)` : occ.path[i];
            const tag = label(text, change ? 'changed' : occ.suppressed[i] ? 'suppressed' : '', originOf(frameNow(i)));
            if (change)
                tag.element.firstChild.append(element('div', 'how',
                    `moved ${fmt(change.distance, 4)}, turned ${fmt(change.angle, 4)}°`));
            keep(tag, labels);
        }
        if (view.selected !== undefined)
            highlight(view.selected);
    }

    let selection = null;
    function highlight(i) {
        selection?.removeFromParent();
        selection?.geometry.dispose();
        const s = new Segments();
        const grow = boxOf(i).clone().expandByScalar(unit * 0.06);
        s.box(frameNow(i), grow, ACCENT);
        selection = s.object(lineMaterial({ depthTest: false, linewidth: 2 }));
        selection.renderOrder = 10;
        scene.add(selection);
    }

    return { scene, labels, place, highlight, state, frameNow, changed, active, suppressed, activeMesh, suppressedMesh,
        unit, extent, span };
}

// ---- the panel ---------------------------------------------------------------------------------

// The details of occurrence o (its record), drawn at frame m.
function showDetails(data, o, m) {
    const body = $('detail-body');
    body.className = '';
    body.replaceChildren();
    const model = data.models[o.model];
    body.append(element('div', 'path', o.path));
    const table = element('table');
    const row = (name, value) => {
        const tr = element('tr');
        tr.append(element('th', '', name), element('td', '', value));
        table.append(tr);
    };
    row('model', `${model.name} (${model.type})`);
    row('state', o.suppressed ? 'suppressed' : 'active');
    row('placement', o.constraints.length ? 'constrained' : 'packaged');
    o.constraints.forEach((c) => row('csys', c));
    row('origin', fmtVec(originOf(m).toArray()));
    row('turns x, y, z', fmtVec(o.turns, '°') + (o.near_z ? ' (x axis along z)' : ''));
    row('moves x, y, z', fmtVec(o.moves));
    if (o.hidden)
        row('contents', `${o.hidden_text} components inside, not drawn`);
    if (o.change) {
        row('before', fmtVec(o.change.before.o));
        row('moved', `${fmt(o.change.distance)} (${o.change.redefined ? 'redefined' : 'moved with what it follows'})`);
        row('turned', `${fmt(o.change.angle)}°`);
    }
    body.append(table);
    if (view.state === 'before' && o.change)
        body.append(element('div', 'sub', 'Shown where it was before the session; turns and moves are the present ones.'));
}

function fillPanel(data, occ, changed, select) {
    $('top-name').textContent = data.top.name;
    const created = [];
    data.models.forEach((m) => m.csys.forEach((c) => c.created && created.push({ model: m, csys: c })));
    const parts = [`${occ.count.toLocaleString('en')} component${occ.count === 1 ? '' : 's'} drawn`];
    if (occ.columns.details.some((d) => d.hidden))
        parts.push('the contents of deeper sub-assemblies counted, not drawn (see their details)');
    if (data.left_out)
        parts.push(`${data.left_out_text} more left out`);
    parts.push(changed.length || created.length
        ? `${changed.length} changed, ${created.length} csys created`
        : 'nothing changed in the session');
    $('summary').textContent = `${data.top.type} · ${parts.join(' · ')}`;
    if (!changed.length && !created.length)
        return;
    $('changes').hidden = false;
    const list = $('change-list');
    for (const i of changed) {
        const change = occ.details.get(i).change;
        const li = element('li');
        li.append(element('div', 'what', occ.path[i]),
            element('div', 'how', `${change.redefined ? 'redefined' : 'moved'}: ${fmt(change.distance)} away, turned ${fmt(change.angle)}°`));
        li.addEventListener('click', () => select(i, li));
        list.append(li);
    }
    for (const { model, csys } of created) {
        const li = element('li');
        li.append(element('div', 'what', `${model.name} / ${csys.name}`), element('div', 'how', 'csys created'));
        list.append(li);
    }
}

// ---- start -------------------------------------------------------------------------------------

function start() {
    // When each step ended, in ms from the start of the page's loading (read by open_time.js).
    view.timings = { started: performance.now() };
    const data = JSON.parse($('scene-data').textContent);
    view.timings.parsed = performance.now();
    if (!data.top) {
        $('top-name').textContent = 'No current model';
        view.occurrences = () => [];
        view.drawn = () => [];
        view.ready = true;
        return;
    }
    const container = $('view');
    // Multisampling costs much in software rendering: only for scenes of a few thousand.
    const occ = readOccurrences(data.occurrences);
    const renderer = new THREE.WebGLRenderer({ antialias: occ.count <= 5000,
        preserveDrawingBuffer: true });
    renderer.setPixelRatio(window.devicePixelRatio);
    renderer.setSize(window.innerWidth, window.innerHeight);
    renderer.setClearColor(0x000000, 0);
    container.append(renderer.domElement);
    const labelRenderer = new CSS2DRenderer();
    labelRenderer.setSize(window.innerWidth, window.innerHeight);
    Object.assign(labelRenderer.domElement.style, { position: 'absolute', top: '0', pointerEvents: 'none' });
    container.append(labelRenderer.domElement);

    view.timings.context = performance.now();
    const drawn = build(data, occ);
    const camera = new THREE.PerspectiveCamera(40, window.innerWidth / window.innerHeight, 0.1, 1e7);
    camera.up.set(0, 0, 1);
    const controls = new OrbitControls(camera, renderer.domElement);
    controls.enableDamping = false;
    controls.screenSpacePanning = true;

    const render = () => {
        renderer.render(drawn.scene, camera);
        labelRenderer.render(drawn.scene, camera);
    };
    function fit() {
        const box = new THREE.Box3().expandByPoint(new THREE.Vector3());
        const point = new THREE.Vector3();
        const frame = new THREE.Matrix4();
        for (let i = 0; i < occ.count; ++i)
            box.expandByPoint(point.setFromMatrixPosition(drawn.frameNow(i, frame)));
        box.expandByScalar(drawn.unit);
        const sphere = box.getBoundingSphere(new THREE.Sphere());
        // The panel covers the left; aim a little left of the centre so the assembly sits right of it.
        const distance = sphere.radius / Math.sin(THREE.MathUtils.degToRad(camera.fov / 2)) * 0.95;
        const direction = new THREE.Vector3(1.0, -1.5, 0.9).normalize();
        controls.target.copy(sphere.center);
        camera.position.copy(sphere.center).addScaledVector(direction, distance);
        camera.near = distance / 1000;
        camera.far = distance * 100;
        camera.updateProjectionMatrix();
        const shift = Math.min(150, window.innerWidth / 8);
        camera.setViewOffset(window.innerWidth, window.innerHeight, -shift, 0, window.innerWidth, window.innerHeight);
        // The controls announce a change of view, which draws; draw here only when they do not.
        if (!controls.update())
            render();
    }
    controls.addEventListener('change', render);
    window.addEventListener('resize', () => {
        camera.aspect = window.innerWidth / window.innerHeight;
        renderer.setSize(window.innerWidth, window.innerHeight);
        labelRenderer.setSize(window.innerWidth, window.innerHeight);
        fit();
    });

    let selectedItem = null;
    function select(i, item) {
        view.selected = i;
        drawn.highlight(i);
        showDetails(data, occurrenceRecord(occ, i), drawn.frameNow(i));
        selectedItem?.classList.remove('on');
        selectedItem = item || null;
        selectedItem?.classList.add('on');
        render();
    }
    fillPanel(data, occ, drawn.changed, select);

    // A click (not a drag) picks the nearest component under the pointer.
    const raycaster = new THREE.Raycaster();
    let down = null;
    renderer.domElement.addEventListener('pointerdown', (e) => (down = [e.clientX, e.clientY]));
    renderer.domElement.addEventListener('pointerup', (e) => {
        if (!down || Math.hypot(e.clientX - down[0], e.clientY - down[1]) > 4)
            return;
        const rect = renderer.domElement.getBoundingClientRect();
        const pointer = new THREE.Vector2(((e.clientX - rect.left) / rect.width) * 2 - 1,
            -((e.clientY - rect.top) / rect.height) * 2 + 1);
        raycaster.setFromCamera(pointer, camera);
        const hit = raycaster.intersectObjects([drawn.activeMesh, drawn.suppressedMesh], false)[0];
        if (hit)
            select((hit.object === drawn.activeMesh ? drawn.active : drawn.suppressed)[hit.instanceId]);
    });

    function setState(name) {
        drawn.state.name = view.state = name === 'before' ? 'before' : 'after';
        $('show-before').classList.toggle('on', view.state === 'before');
        $('show-after').classList.toggle('on', view.state === 'after');
        drawn.place();
        if (view.selected !== undefined)
            showDetails(data, occurrenceRecord(occ, view.selected), drawn.frameNow(view.selected));
        render();
    }
    $('show-before').addEventListener('click', () => setState('before'));
    $('show-after').addEventListener('click', () => setState('after'));
    $('fit').addEventListener('click', fit);
    const toggleLabels = () => {
        drawn.labels.visible = !drawn.labels.visible;
        $('labels').classList.toggle('on', drawn.labels.visible);
        render();
    };
    $('labels').addEventListener('click', toggleLabels);
    window.addEventListener('keydown', (e) => {
        const key = e.key.toLowerCase();
        if (key === 'b')
            setState('before');
        else if (key === 'a')
            setState('after');
        else if (key === 'f')
            fit();
        else if (key === 'l')
            toggleLabels();
    });

    drawn.place();
    view.state = 'after';
    view.timings.built = performance.now();
    fit();
    view.timings.rendered = performance.now();

    Object.assign(view, {
        top: data.top.name,
        setState,
        select: (path) => {
            const i = occ.path.indexOf(path);
            if (i >= 0)
                select(i);
            return i >= 0;
        },
        // Every occurrence as hostsim wrote it (path, model, depth, p, turns, moves, change, ...).
        occurrences: () => occ.path.map((_, i) => occurrenceRecord(occ, i)),
        // Every occurrence as drawn now: its path and frame in the top assembly's frame.
        drawn: () => occ.path.map((path, i) => {
            const m = drawn.frameNow(i);
            const axes = [new THREE.Vector3(), new THREE.Vector3(), new THREE.Vector3()];
            m.extractBasis(axes[0], axes[1], axes[2]);
            return {
                path,
                suppressed: !!occ.suppressed[i],
                hidden: occ.details.get(i)?.hidden || 0,
                origin: originOf(m).toArray(),
                x: axes[0].toArray(), y: axes[1].toArray(), z: axes[2].toArray(),
            };
        }),
        instances: drawn.activeMesh.count + drawn.suppressedMesh.count,
    });
    view.ready = true;
}

try {
    start();
} catch (error) {
    view.errors.push(String(error && error.stack || error));
    const box = $('error');
    box.style.display = 'block';
    box.textContent = `The page could not draw the scene: ${error.message || error}`;
    throw error;
}
