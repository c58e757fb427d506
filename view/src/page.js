// The page hostsim --view writes: draws the scene data hostsim put in #scene-data with three.js.
// Every position comes from that data; the page only places objects there. What it drew is
// exposed as window.hostsimView (read by the browser tests). The parts: data.js reads the
// data, scene.js builds the drawing, camera.js moves about it, labels.js names things in it,
// panel.js lists and details, section.js cuts it, pointer.js reads the mouse.
import * as THREE from 'three';
import { occurrenceRecord, originOf, readScene } from './data.js';
import { buildScene } from './scene.js';
import { VIEWS, viewControls } from './camera.js';
import { labelLayer, screenRect } from './labels.js';
import { panel, showDetails } from './panel.js';
import { sectionPlane } from './section.js';
import { watchPointer } from './pointer.js';
import { $, fmt } from './text.js';

const MAX_CHANGE_LABELS = 5;   // the largest moves (then created csys) named in the view
const MAX_CSYS_NAMES = 20;     // the layout's other csys are named while there are this few
const view = (window.hostsimView = { ready: false, errors: [] });

function makeRenderer(container, count) {
    // Multisampling costs much in software rendering: only for scenes of a few thousand.
    const renderer = new THREE.WebGLRenderer({ antialias: count <= 5000, preserveDrawingBuffer: true });
    renderer.setPixelRatio(window.devicePixelRatio);
    renderer.setSize(window.innerWidth, window.innerHeight);
    renderer.setClearColor(0x000000, 0);
    renderer.localClippingEnabled = true;
    container.append(renderer.domElement);
    return renderer;
}

// The labels the view may carry, most important first: the selection, the hovered component,
// the largest moves and the created csys (five at most together), the base csys, the top
// assembly's axes, the layout's other csys while they are few.
function labelList(occ, drawing, named, selected, hovered) {
    const list = [];
    const component = (i, kind, sub) => ({ kind, sub, points: drawing.cornersOf(i),
        text: occ.path[i] + (occ.names.has(i) ? ` ${occ.names.get(i)}` : '') + (occ.suppressed[i] ? ' (suppressed)' : '') });
    const moveText = (i) => {
        const c = occ.details.get(i)?.change;
        return c?.kind === 'moved' ? `moved ${fmt(c.distance, 4)}, turned ${fmt(c.angle, 4)}°` : undefined;
    };
    if (selected >= 0)
        list.push(component(selected, 'selected', moveText(selected)));
    if (hovered >= 0 && hovered !== selected)
        list.push(component(hovered, 'hover', moveText(hovered)));
    let budget = MAX_CHANGE_LABELS;
    for (const i of occ.changes.moved)
        if (budget > 0 && drawing.visible[i] && i !== selected && i !== hovered && budget--)
            list.push(component(i, 'change', moveText(i)));
    const csys = (n, kind, text) => ({ kind: `csys ${kind}`, text, points: [n.position] });
    for (const n of named.filter((n) => n.csys.created))
        if (budget > 0 && budget--)
            list.push(csys(n, 'new change', `${n.csys.name} · created`));
    for (const n of named.filter((n) => n.csys.base && !n.csys.created))
        list.push(csys(n, 'base', `${n.csys.name} · base`));
    for (let k = 0; k < 3; ++k)
        list.push({ kind: 'axis', text: 'xyz'[k], points: [occ.origin.clone().negate().setComponent(k, -occ.origin.getComponent(k) + drawing.unit * 2.45)] });
    const others = named.filter((n) => !n.csys.base && !n.csys.created);
    if (others.length <= MAX_CSYS_NAMES)
        others.forEach((n) => list.push(csys(n, '', n.csys.name)));
    return list;
}

// What no label may cover: the panel's cards and the tool bar.
const blockedRects = () => [...document.querySelectorAll('#panel > .card, #toolbar, #hint')]
    .filter((e) => e.offsetParent !== null)
    .map((e) => {
        const r = e.getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
    });

// The tool bar's buttons and the keys.
function bindTools(act) {
    const click = (id, f) => $(id).addEventListener('click', f);
    click('show-before', () => act.setState('before'));
    click('show-after', () => act.setState('after'));
    click('fit', () => act.fit());
    click('labels', act.toggleLabels);
    click('below', act.below);
    click('perspective', () => act.project(false));
    click('orthographic', () => act.project(true));
    for (const name of Object.keys(VIEWS))
        click(`view-${name}`, () => act.fit(VIEWS[name]));
    const keys = {
        b: () => act.setState('before'), a: () => act.setState('after'), f: act.frameSelection,
        l: act.toggleLabels, p: act.fold, o: () => act.project(act.isPerspective()),
        1: () => act.fit(VIEWS.top), 2: () => act.fit(VIEWS.front), 3: () => act.fit(VIEWS.right),
        4: () => act.fit(VIEWS.iso), escape: () => act.select(-1),
    };
    window.addEventListener('keydown', (e) => {
        if (!(e.target instanceof HTMLInputElement))
            keys[e.key.toLowerCase()]?.();
    });
}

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
    const occ = readScene(data);
    $('legend').open = window.innerHeight >= 740;
    const container = $('view');
    const renderer = makeRenderer(container, occ.count);
    const labels = labelLayer(container);
    view.timings.context = performance.now();
    const drawing = buildScene(data, occ);
    const ui = { selected: -1, hovered: -1, named: [] };

    const camera = viewControls(renderer.domElement, drawing.span, () => render());
    const section = sectionPlane(drawing.scene, drawing.grid, drawing.boundsOf(occ.path.map((_, i) => i)), () => render());
    function render() {
        renderer.render(drawing.scene, camera.camera());
        labels.layout(camera.camera(), window.innerWidth, window.innerHeight, blockedRects(), section.keeps);
    }
    const relabel = () => labels.set(labelList(occ, drawing, ui.named, ui.selected, ui.hovered));
    function replace() {
        ui.named = drawing.place();
        section.apply();
        drawing.highlight(ui.selected);
        relabel();
    }

    // ---- framing ----
    const panelShift = () => ($('panel').classList.contains('folded') ? 0
        : Math.min($('panel').getBoundingClientRect().right / 2, window.innerWidth / 6));
    const visibleList = () => occ.path.map((_, i) => i).filter((i) => drawing.visible[i]);
    function fit(direction) {
        const box = drawing.boundsOf(visibleList());
        // The top assembly's origin is framed too when it is near the assembly.
        const origin = occ.origin.clone().negate();
        if (box.distanceToPoint(origin) < box.getSize(new THREE.Vector3()).length())
            box.expandByPoint(origin);
        camera.aim(box.isEmpty() ? new THREE.Box3(origin, origin) : box, direction);
    }
    const frameSelection = () => (ui.selected >= 0 ? camera.aim(drawing.boundsOf([ui.selected])) : fit());
    const resize = () => {
        renderer.setSize(window.innerWidth, window.innerHeight);
        camera.resize(window.innerWidth, window.innerHeight, panelShift());
    };

    // ---- selection and visibility ----
    function select(i, frame = false) {
        ui.selected = view.selected = i;
        drawing.highlight(i);
        if (i >= 0)
            showDetails(data, occurrenceRecord(occ, i), drawing.frameNow(i), drawing.state.name);
        lists.select(i);
        relabel();
        if (frame && i >= 0)
            frameSelection();
        else
            render();
    }
    const subtree = (i) => {
        let end = i + 1;
        while (end < occ.count && occ.depth[end] > occ.depth[i])
            ++end;
        return end;
    };
    function visibility(change) {
        change();
        replace();
        lists.visibility();
        render();
    }
    const actions = {
        visible: drawing.visible,
        select,
        hide: (i) => visibility(() => drawing.visible.fill(drawing.visible[i] ? 0 : 1, i, subtree(i))),
        isolate: (i) => {
            visibility(() => drawing.visible.fill(0).fill(1, i, subtree(i)));
            select(i, true);
        },
        showAll: () => visibility(() => drawing.visible.fill(1)),
        folded: () => {
            resize();
            render();
        },
    };
    const lists = panel(data, occ, actions);

    function setState(name) {
        drawing.state.name = view.state = name === 'before' ? 'before' : 'after';
        $('show-before').classList.toggle('on', view.state === 'before');
        $('show-after').classList.toggle('on', view.state === 'after');
        replace();
        if (ui.selected >= 0)
            showDetails(data, occurrenceRecord(occ, ui.selected), drawing.frameNow(ui.selected), view.state);
        render();
    }
    function project(orthographic) {
        camera.project(orthographic);
        $('perspective').classList.toggle('on', !orthographic);
        $('orthographic').classList.toggle('on', orthographic);
    }
    function toggleLabels() {
        labels.shown = !labels.shown;
        $('labels').classList.toggle('on', labels.shown);
        render();
    }
    function below() {
        const allowed = !$('below').classList.contains('on');
        $('below').classList.toggle('on', allowed);
        camera.below(allowed);
    }

    const raycaster = new THREE.Raycaster();
    watchPointer(renderer.domElement, (e) => {
        const rect = renderer.domElement.getBoundingClientRect();
        raycaster.setFromCamera(new THREE.Vector2(((e.clientX - rect.left) / rect.width) * 2 - 1,
            -((e.clientY - rect.top) / rect.height) * 2 + 1), camera.camera());
        return drawing.pick(raycaster);
    }, {
        select,
        hover: (i) => {
            if (i !== ui.hovered) {
                ui.hovered = i;
                relabel();
                render();
            }
        },
    });
    bindTools({ setState, fit, frameSelection, toggleLabels, below, project, fold: () => lists.fold(),
        isPerspective: () => camera.camera().isPerspectiveCamera, select });
    window.addEventListener('resize', () => {
        resize();
        render();
    });

    replace();
    view.state = 'after';
    view.timings.built = performance.now();
    resize();
    fit(VIEWS.iso);
    view.timings.rendered = performance.now();
    expose(data, occ, drawing, camera, section, { setState, select, fit, project, fold: lists.fold });
    view.ready = true;
}

// What the tests read and drive.
function expose(data, occ, drawing, camera, section, actions) {
    Object.assign(view, {
        top: data.top.name,
        setState: actions.setState,
        // Selects the component at path (and frames it with `frame`); false when there is none.
        select: (path, frame = false) => {
            const i = occ.path.indexOf(path);
            if (i >= 0)
                actions.select(i, frame);
            return i >= 0;
        },
        view: (name) => actions.fit(VIEWS[name]),
        project: actions.project,
        fold: actions.fold,
        section: (cut) => section.set(cut),
        // Every occurrence as hostsim wrote it (path, model, depth, p, turns, moves, change, ...).
        occurrences: () => occ.path.map((_, i) => occurrenceRecord(occ, i)),
        // Every occurrence as drawn now: its path and frame in the top assembly's frame.
        drawn: () => occ.path.map((path, i) => {
            const m = drawing.frameNow(i);
            const axes = [new THREE.Vector3(), new THREE.Vector3(), new THREE.Vector3()];
            m.extractBasis(axes[0], axes[1], axes[2]);
            return {
                path, suppressed: !!occ.suppressed[i], hidden: occ.details.get(i)?.hidden || 0,
                origin: originOf(m).toArray(), x: axes[0].toArray(), y: axes[1].toArray(), z: axes[2].toArray(),
            };
        }),
        // Where the camera looks, and where the centre of path's box is now (top assembly's frame).
        target: () => camera.controls.target.clone().add(occ.origin).toArray(),
        centre: (path) => drawing.centreOf(occ.path.indexOf(path)).toArray(),
        camera: () => ({ position: camera.camera().position.clone().add(occ.origin).toArray(),
            orthographic: !!camera.camera().isOrthographicCamera }),
        // The screen rectangle of path's box now.
        screenRect: (path) => screenRect(drawing.cornersOf(occ.path.indexOf(path)), camera.camera(),
            window.innerWidth, window.innerHeight),
        instances: drawing.instances(),
        // Every model drawn: its name, `as` 'shape' or 'box', the triangles of one occurrence as
        // drawn, the occurrences shown; and the triangles drawn in all.
        models: drawing.drawnModels,
        triangles: () => drawing.drawnModels().reduce((sum, m) => sum + m.triangles * m.occurrences, 0),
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
