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

const rgbCache = new Map();
const rgb = (hex) => rgbCache.get(hex) || rgbCache.set(hex, new THREE.Color(hex).toArray()).get(hex);

// Line segments in one draw: pairs of points, one colour per point. Every line set of the
// page shares one kind of material, so the page compiles few shader programs (slow in software).
class Segments {
    constructor() {
        this.points = new Float32Array(6 * 64);
        this.colours = new Float32Array(6 * 64);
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

function build(data) {
    const models = data.models;
    const occurrences = data.occurrences;
    occurrences.forEach((o) => {
        o.after = frameOf(o.p);
        o.before = o.change ? frameOf(o.change.before) : null;
    });

    // The size of things: triads and default boxes scale with the assembly.
    const extent = new THREE.Box3().expandByPoint(new THREE.Vector3());
    const point = new THREE.Vector3();
    occurrences.forEach((o) => extent.expandByPoint(point.setFromMatrixPosition(o.after)));
    const span = Math.max(extent.getSize(new THREE.Vector3()).length(), 1);
    const spacing = occurrences.length > 1 ? span / Math.cbrt(occurrences.length) : span;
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
        m.index = i;
    });
    const boxOf = (o) => models[o.model].bounds;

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
    const active = occurrences.filter((o) => !o.suppressed);
    const suppressed = occurrences.filter((o) => o.suppressed);
    // Boxes of every kind share one material kind: instanced, coloured by instance.
    const boxes = (count, options = {}) => {
        const mesh = new THREE.InstancedMesh(geometry, new THREE.MeshBasicMaterial({ vertexColors: true, ...options }),
            Math.max(count, 1));
        mesh.count = count;
        mesh.setColorAt(0, new THREE.Color(SUPPRESSED));
        return mesh;
    };
    const activeMesh = boxes(active.length);
    const suppressedMesh = boxes(suppressed.length, { transparent: true, opacity: 0.35, depthWrite: false });
    active.forEach((o, i) => activeMesh.setColorAt(i, models[o.model].colour));
    suppressed.forEach((o, i) => suppressedMesh.setColorAt(i, new THREE.Color(SUPPRESSED)));
    scene.add(activeMesh, suppressedMesh);
    let markers = boxes(0);
    scene.add(markers);

    const state = { name: 'after', dynamic: [] };
    const frameNow = (o) => (state.name === 'before' && o.before ? o.before : o.after);
    const frameOther = (o) => (state.name === 'before' ? o.after : o.before);
    const placed = new THREE.Matrix4();
    const boxMatrix = (o, m) => placed.multiplyMatrices(m, models[o.model].boxPlacement);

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
        active.forEach((o, i) => activeMesh.setMatrixAt(i, boxMatrix(o, (o.drawn = frameNow(o)))));
        suppressed.forEach((o, i) => suppressedMesh.setMatrixAt(i, boxMatrix(o, (o.drawn = frameNow(o)))));
        activeMesh.instanceMatrix.needsUpdate = true;
        suppressedMesh.instanceMatrix.needsUpdate = true;
        activeMesh.computeBoundingSphere();
        suppressedMesh.computeBoundingSphere();

        const triads = new Segments();
        const greyTriads = new Segments();
        const csysTriads = new Segments();
        const edges = new Segments();
        occurrences.forEach((o) => {
            (o.suppressed ? greyTriads : triads).triad(o.drawn, unit, o.suppressed ? SUPPRESSED : AXIS_COLOURS);
            if (occurrences.length <= MAX_EDGED)
                edges.box(o.drawn, boxOf(o), 0x3d4a58);
            if (!o.suppressed)
                for (const c of models[o.model].offCsys)
                    csysTriads.triad(placed.multiplyMatrices(o.drawn, c), unit * 0.6);
        });
        keep(triads.object(lineMaterial()));
        keep(greyTriads.object(lineMaterial({ transparent: true, opacity: 0.5 })));
        keep(csysTriads.object(lineMaterial({ transparent: true, opacity: 0.55 })));
        keep(edges.object(lineMaterial({ transparent: true, opacity: 0.35 })));

        // The layout part's csys (and every csys the session created), named, the base marked.
        const marks = new Segments();
        const marked = [];
        let csysLabels = 0;
        occurrences.forEach((o) => {
            const model = models[o.model];
            if (o.suppressed || (!model.layout && !model.csys.some((c) => c.created)))
                return;
            for (const c of model.csys) {
                if (c.suppressed || !(model.layout || c.created))
                    continue;
                const m = o.drawn.clone().multiply(frameOf(c.p));
                marks.triad(m, unit * (c.created ? 1.8 : 1.3), c.created ? ACCENT : AXIS_COLOURS);
                if (c.base || c.created)
                    marked.push({ m, size: unit * (c.created ? 0.3 : 0.22), colour: c.created ? ACCENT : 0x1d2733 });
                // Every base and created csys named; the others while they are few.
                if (!c.base && !c.created && ++csysLabels > MAX_LABELS)
                    continue;
                const text = c.created ? `${c.name} · created` : c.base ? `${c.name} · base` : c.name;
                keep(label(text, 'csys ' + (c.created ? 'new' : c.base ? 'base' : ''), originOf(m)), labels);
            }
        });

        keep(marks.object(lineMaterial()));
        markers.count = Math.min(marked.length, markers.instanceMatrix.count);
        if (marked.length > markers.instanceMatrix.count) {
            markers.removeFromParent();
            markers.dispose();
            markers = boxes(marked.length);
            scene.add(markers);
        }
        marked.forEach(({ m, size, colour }, i) => {
            markers.setMatrixAt(i, new THREE.Matrix4().makeScale(size, size, size).premultiply(m));
            markers.setColorAt(i, new THREE.Color(colour));
        });
        markers.instanceMatrix.needsUpdate = true;
        if (markers.instanceColor)
            markers.instanceColor.needsUpdate = true;
        markers.computeBoundingSphere();

        // The other state of each changed component: a ghost, and the way between.
        const ghosts = new Segments();
        const ghostTriads = new Segments();
        const paths = new Segments();
        occurrences.filter((o) => o.change).forEach((o) => {
            const other = frameOther(o);
            ghosts.box(other, boxOf(o), GHOST);
            ghostTriads.triad(other, unit, GHOST);
            paths.add(originOf(o.before), originOf(o.after), ACCENT);
        });
        keep(ghosts.object(lineMaterial({ transparent: true, opacity: 0.8 })));
        keep(ghostTriads.object(lineMaterial({ transparent: true, opacity: 0.6 })));
        keep(paths.object(lineMaterial()));

        // Component labels: the changed ones, then the top level while there are few.
        const named = occurrences.filter((o) => o.change);
        for (const o of occurrences)
            if (!o.change && o.depth === 1 && named.length < MAX_LABELS)
                named.push(o);
        if (occurrences.filter((o) => o.depth === 1).length > MAX_LABELS)
            named.splice(occurrences.filter((o) => o.change).length);
        for (const o of named) {
            const text = o.suppressed ? `${o.path} ${models[o.model].name} (suppressed)` : o.path;
            const tag = label(text, o.change ? 'changed' : o.suppressed ? 'suppressed' : '', originOf(o.drawn));
            if (o.change)
                tag.element.firstChild.append(element('div', 'how',
                    `moved ${fmt(o.change.distance, 4)}, turned ${fmt(o.change.angle, 4)}°`));
            keep(tag, labels);
        }
        if (view.selected)
            highlight(view.selected);
    }

    let selection = null;
    function highlight(o) {
        selection?.removeFromParent();
        selection?.geometry.dispose();
        const s = new Segments();
        const grow = boxOf(o).clone().expandByScalar(unit * 0.06);
        s.box(o.drawn, grow, ACCENT);
        selection = s.object(lineMaterial({ depthTest: false, linewidth: 2 }));
        selection.renderOrder = 10;
        scene.add(selection);
    }

    return { scene, labels, place, highlight, state, active, suppressed, activeMesh, suppressedMesh, unit, extent, span };
}

// ---- the panel ---------------------------------------------------------------------------------

function showDetails(data, o) {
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
    const m = o.drawn;
    const axes = [new THREE.Vector3(), new THREE.Vector3(), new THREE.Vector3()];
    m.extractBasis(axes[0], axes[1], axes[2]);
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

function fillPanel(data, select) {
    const occurrences = data.occurrences;
    $('top-name').textContent = data.top.name;
    const changed = occurrences.filter((o) => o.change);
    const created = [];
    data.models.forEach((m) => m.csys.forEach((c) => c.created && created.push({ model: m, csys: c })));
    const parts = [`${occurrences.length.toLocaleString('en')} component${occurrences.length === 1 ? '' : 's'} drawn`];
    if (occurrences.some((o) => o.hidden))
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
    for (const o of changed) {
        const li = element('li');
        li.append(element('div', 'what', o.path),
            element('div', 'how', `${o.change.redefined ? 'redefined' : 'moved'}: ${fmt(o.change.distance)} away, turned ${fmt(o.change.angle)}°`));
        li.addEventListener('click', () => select(o, li));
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
        view.occurrences = [];
        view.ready = true;
        return;
    }
    const container = $('view');
    // Multisampling costs much in software rendering: only for scenes of a few thousand.
    const renderer = new THREE.WebGLRenderer({ antialias: data.occurrences.length <= 5000,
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
    const drawn = build(data);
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
        data.occurrences.forEach((o) => box.expandByPoint(point.setFromMatrixPosition(o.drawn)));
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
    function select(o, item) {
        view.selected = o;
        drawn.highlight(o);
        showDetails(data, o);
        selectedItem?.classList.remove('on');
        selectedItem = item || null;
        selectedItem?.classList.add('on');
        render();
    }
    fillPanel(data, select);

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
        if (view.selected)
            showDetails(data, view.selected);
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
            const o = data.occurrences.find((x) => x.path === path);
            if (o)
                select(o);
            return !!o;
        },
        // Every occurrence as drawn now: its path and frame in the top assembly's frame.
        drawn: () => data.occurrences.map((o) => {
            const axes = [new THREE.Vector3(), new THREE.Vector3(), new THREE.Vector3()];
            o.drawn.extractBasis(axes[0], axes[1], axes[2]);
            return {
                path: o.path,
                suppressed: !!o.suppressed,
                hidden: o.hidden || 0,
                origin: originOf(o.drawn).toArray(),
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
