// The page hostsim --view writes: draws the scene data hostsim put in #scene-data with three.js.
// Every position comes from that data; the page only places objects there. What it drew is
// exposed as window.hostsimView (read by the browser tests). The parts, around one state
// (state.js) whose signals they subscribe to: data.js reads the data, scene.js builds the
// drawing (solids.js, overlays.js, frames.js), camera.js moves about it, labels.js lays out the
// names that names.js chooses, panel.js lists and details, section.js cuts, pointer.js reads the
// mouse. This module makes them and binds the tool bar, the keys and the rendering.
import * as THREE from 'three';
import { occurrenceRecord, originOf, readScene, vec } from './data.js';
import { buildScene } from './scene.js';
import { VIEWS, viewControls } from './camera.js';
import { labelLayer, screenRect } from './labels.js';
import { nameThings } from './names.js';
import { panel } from './panel.js';
import { sectionPlane } from './section.js';
import { pageState } from './state.js';
import { watchPointer } from './pointer.js';
import { $ } from './text.js';


const view = (window.hostsimView = { ready: false, errors: [] });

// The canvas the view is drawn on, already the window's size: the WebGL context made on it later
// then never has to make its buffers again for a new size (multisampled, in software, costly).
function viewCanvas(container) {
    const canvas = document.createElement('canvas');
    const ratio = window.devicePixelRatio;
    canvas.width = Math.floor(window.innerWidth * ratio);
    canvas.height = Math.floor(window.innerHeight * ratio);
    canvas.style.width = `${window.innerWidth}px`;
    canvas.style.height = `${window.innerHeight}px`;
    container.append(canvas);
    return canvas;
}

function makeRenderer(canvas, count) {
    // Multisampling costs much in software rendering: only for scenes of a few thousand.
    const renderer = new THREE.WebGLRenderer({ canvas, antialias: count <= 5000, preserveDrawingBuffer: true });
    renderer.setDrawingBufferSize(window.innerWidth, window.innerHeight, window.devicePixelRatio);
    renderer.setClearColor(0x000000, 0);
    renderer.localClippingEnabled = true;
    return renderer;
}

// What no label may cover: the panel's cards, the tool bar and the explode slider.
const blockedRects = () => [...document.querySelectorAll('#panel > .card, #toolbar, #explode-bar, #hint')]
    .filter((e) => e.offsetParent !== null)
    .map((e) => {
        const r = e.getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
    });

// The tool bar's buttons and the keys: the state's calls, and the camera's (act).
function bindTools(state, act) {
    const click = (id, f) => $(id).addEventListener('click', f);
    click('show-before', () => state.show('before'));
    click('show-after', () => state.show('after'));
    click('fit', () => act.fit());
    click('labels', () => state.showLabels());
    click('colours', () => state.colourBy(state.colours === 'file' ? 'model' : 'file'));
    click('below', act.below);
    click('perspective', () => act.project(false));
    click('orthographic', () => act.project(true));
    for (const name of Object.keys(VIEWS))
        click(`view-${name}`, () => act.fit(VIEWS[name]));
    const keys = {
        b: () => state.show('before'), a: () => state.show('after'), f: act.frameSelection,
        l: () => state.showLabels(), p: act.fold, c: () => state.colourBy(state.colours === 'file' ? 'model' : 'file'), o: () => act.project(act.isPerspective()),
        1: () => act.fit(VIEWS.top), 2: () => act.fit(VIEWS.front), 3: () => act.fit(VIEWS.right),
        4: () => act.fit(VIEWS.iso), escape: () => state.select(-1),
    };
    window.addEventListener('keydown', (e) => {
        if (!(e.target instanceof HTMLInputElement))
            keys[e.key.toLowerCase()]?.();
    });
    state.signals.shownChanged.add((shown) => {
        $('show-before').classList.toggle('on', shown === 'before');
        $('show-after').classList.toggle('on', shown === 'after');
    });
    state.signals.labelsChanged.add((shown) => $('labels').classList.toggle('on', shown));
    state.signals.coloursChanged.add((by) => $('colours').classList.toggle('on', by === 'file'));
    // The explode slider (its own card, bottom right): 0 to 2 in hundredths, the amount the
    // state holds.
    const explode = $('explode');
    explode.addEventListener('input', () => state.explodeBy(explode.value / 100));
    state.signals.explodeChanged.add((amount) => {
        if (Number(explode.value) !== Math.round(amount * 100))
            explode.value = Math.round(amount * 100);
        $('explode-reset').disabled = amount === 0;
    });
    click('explode-reset', () => state.explodeBy(0));
}

// Framing: the whole of what is visible, or the selection, beside the panel.
function framing(occ, drawing, camera, state) {
    const panelShift = () => ($('panel').classList.contains('folded') ? 0
        : Math.min($('panel').getBoundingClientRect().right / 2, window.innerWidth / 6));
    const visibleList = () => occ.path.map((_, i) => i).filter((i) => state.visible[i]);
    function fit(direction) {
        const box = drawing.boundsOf(visibleList());
        // The top assembly's origin is framed too when it is near the assembly.
        const origin = occ.origin.clone().negate();
        if (box.distanceToPoint(origin) < box.getSize(new THREE.Vector3()).length())
            box.expandByPoint(origin);
        camera.aim(box.isEmpty() ? new THREE.Box3(origin, origin) : box, direction);
    }
    const frameSelection = () => (state.selected >= 0 ? camera.aim(drawing.boundsOf([state.selected])) : fit());
    const resize = (renderer) => {
        renderer.setSize(window.innerWidth, window.innerHeight);
        camera.resize(window.innerWidth, window.innerHeight, panelShift());
    };
    return { fit, frameSelection, resize };
}

// A page without a current model: nothing to draw.
function showNothing() {
    $('top-name').textContent = 'No current model';
    view.occurrences = () => [];
    view.drawn = () => [];
    view.ready = true;
}

// The camera's projection and whether it may go under the grid, with their buttons.
function cameraTools(camera) {
    function project(orthographic) {
        camera.project(orthographic);
        $('perspective').classList.toggle('on', !orthographic);
        $('orthographic').classList.toggle('on', orthographic);
    }
    function below() {
        const allowed = !$('below').classList.contains('on');
        $('below').classList.toggle('on', allowed);
        camera.below(allowed);
    }
    return { project, below };
}

// What lies under the pointer, selected on a click and hovered as it moves.
function watchPicks(renderer, camera, drawing, state) {
    const raycaster = new THREE.Raycaster();
    watchPointer(renderer.domElement, (e) => {
        const rect = renderer.domElement.getBoundingClientRect();
        raycaster.setFromCamera(new THREE.Vector2(((e.clientX - rect.left) / rect.width) * 2 - 1,
            -((e.clientY - rect.top) / rect.height) * 2 + 1), camera.camera());
        return drawing.pick(raycaster);
    }, { select: state.select, hover: state.hover });
}

// Drawn again after every change, once its other listeners have done their part; a selection to
// be framed is drawn by the camera as it moves there.
function renderOnChanges(state, frame, render) {
    const { signals } = state;
    signals.selectionChanged.add((i, framed) => (framed && i >= 0 ? frame.frameSelection() : render()));
    for (const signal of [signals.hoverChanged, signals.shownChanged, signals.visibilityChanged,
        signals.sectionChanged, signals.labelsChanged, signals.explodeChanged, signals.coloursChanged])
        signal.add(render);
}

function start() {
    // When each step ended, in ms from the start of the page's loading (read by open_time.js).
    view.timings = { started: performance.now() };
    const data = JSON.parse($('scene-data').textContent);
    view.timings.parsed = performance.now();
    if (!data.top) {
        showNothing();
        return;
    }
    const occ = readScene(data);
    $('legend').open = window.innerHeight >= 740;
    const container = $('view');
    const canvas = viewCanvas(container);
    const state = pageState(occ.count);
    const labels = labelLayer(container, state);
    // The drawing is made and placed before the WebGL context: making a context waits for the
    // GPU process, which meanwhile finishes the browser's own first frames.
    const drawing = buildScene(data, occ, state);
    nameThings(occ, drawing, labels, state);
    const camera = viewControls(canvas, drawing.span, () => render());
    const section = sectionPlane(drawing.scene, drawing.grid, drawing.boundsOf(occ.path.map((_, i) => i)), state);
    drawing.place();
    view.timings.drawing = performance.now();
    const renderer = makeRenderer(canvas, occ.count);
    // Its shader programs asked for at once: the GPU process compiles them while the page makes
    // its panel, rather than when the first frame needs them.
    renderer.compile(drawing.scene, camera.camera());
    renderer.getContext().flush();
    view.timings.context = performance.now();
    function render() {
        renderer.render(drawing.scene, camera.camera());
        labels.layout(camera.camera(), window.innerWidth, window.innerHeight, blockedRects(), section.keeps);
    }
    const frame = framing(occ, drawing, camera, state);
    const resize = () => frame.resize(renderer);
    const lists = panel(data, occ, state, { frameNow: drawing.frameNow, refolded: () => {
        resize();
        render();
    } });
    const { project, below } = cameraTools(camera);
    watchPicks(renderer, camera, drawing, state);
    bindTools(state, { fit: frame.fit, frameSelection: frame.frameSelection, below, project, fold: () => lists.fold(),
        isPerspective: () => camera.camera().isPerspectiveCamera });
    window.addEventListener('resize', () => {
        resize();
        render();
    });
    renderOnChanges(state, frame, render);

    view.timings.built = performance.now();
    resize();
    frame.fit(VIEWS.iso);
    view.timings.rendered = performance.now();
    expose(data, occ, drawing, camera, state, { fit: frame.fit, project, fold: lists.fold });
    view.ready = true;
}

// What the tests read and drive.
// Shows only the component at path and its contents; false when there is none.
function isolate(occ, state, path) {
    const i = occ.path.indexOf(path);
    let end = i + 1;
    while (i >= 0 && end < occ.count && occ.depth[end] > occ.depth[i])
        ++end;
    if (i >= 0)
        state.setVisible(i, end, true, true);
    return i >= 0;
}

// Occurrence i as drawn now: its path and frame in the top assembly's frame.
function drawnRecord(occ, drawing, path, i) {
    const m = drawing.frameNow(i);
    const axes = [new THREE.Vector3(), new THREE.Vector3(), new THREE.Vector3()];
    m.extractBasis(axes[0], axes[1], axes[2]);
    return {
        path, suppressed: !!occ.suppressed[i], hidden: occ.details.get(i)?.hidden || 0,
        origin: originOf(m).toArray(), x: axes[0].toArray(), y: axes[1].toArray(), z: axes[2].toArray(),
    };
}

function expose(data, occ, drawing, camera, state, actions) {
    Object.assign(view, {
        top: data.top.name,
        setState: state.show,
        // Selects the component at path (and frames it with `frame`); false when there is none.
        select: (path, frame = false) => {
            const i = occ.path.indexOf(path);
            if (i >= 0)
                state.select(i, frame);
            return i >= 0;
        },
        view: (name) => actions.fit(VIEWS[name]),
        project: actions.project,
        fold: actions.fold,
        section: (cut) => state.cut(cut),
        // Moves the top-level components out by amount (state.js's explode); 0 puts them back.
        explode: (amount) => state.explodeBy(amount),
        // Colours the parts by the file's colours ('file') or by model ('model').
        colourBy: (by) => state.colourBy(by),
        // Shows only the component at path and its contents (as the tree's isolate, without
        // selecting it); false when there is none. showAll() shows every one again.
        isolate: (path) => isolate(occ, state, path),
        showAll: () => state.showAll(),
        // The csys that may carry a name as drawn now: model, csys name, origin (top assembly's frame).
        csys: () => drawing.named.map((n) => ({ model: n.model.name, name: n.csys.name,
            origin: n.position.clone().add(occ.origin).toArray() })),
        // Every occurrence as hostsim wrote it (path, model, depth, p, turns, moves, change, ...).
        occurrences: () => occ.path.map((_, i) => occurrenceRecord(occ, i)),
        // Every occurrence as drawn now: its path and frame in the top assembly's frame.
        drawn: () => occ.path.map((path, i) => drawnRecord(occ, drawing, path, i)),
        // Where the camera looks, and where the centre of path's box is now (top assembly's frame).
        target: () => camera.controls.target.clone().add(occ.origin).toArray(),
        centre: (path) => drawing.centreOf(occ.path.indexOf(path)).toArray(),
        camera: () => ({ position: camera.camera().position.clone().add(occ.origin).toArray(),
            orthographic: !!camera.camera().isOrthographicCamera }),
        // The screen rectangle of path's box now.
        screenRect: (path) => screenRect(drawing.cornersOf(occ.path.indexOf(path)), camera.camera(),
            window.innerWidth, window.innerHeight),
        // Where a point (top assembly's frame) is on the screen; null when behind the camera.
        screenPoint: (point) => screenRect([vec(point).sub(occ.origin)], camera.camera(), window.innerWidth, window.innerHeight),
        instances: drawing.instances(),
        // Every model drawn: its name, `as` 'shape' or 'box', the triangles of one occurrence as
        // drawn, the occurrences shown; and the triangles drawn in all.
        models: drawing.drawnModels,
        triangles: () => drawing.drawnModels().reduce((sum, m) => sum + m.triangles * m.occurrences, 0),
        // The models whose shapes were decoded.
        decoded: () => data.models.filter((m) => m.drawn).map((m) => m.name),
    });
    // The state shown and the selection, as they are now.
    Object.defineProperties(view, {
        state: { get: () => state.shown, enumerable: true },
        selected: { get: () => state.selected, enumerable: true },
    });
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
