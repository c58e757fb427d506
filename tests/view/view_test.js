// The 3D page in a real browser:
//   node view_test.js CASE HOSTSIM SOURCE_DIR WORK_DIR SCENE_GEN HOSTSIM_IMPORT
//
// Each case runs hostsim --view (and --save), opens the page in headless Chromium offline and
// checks it against positions composed here from the saved scene, from the top assembly down,
// independently of the page and of hostsim's own walk.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { launch, open } = require('../../tools/browser.js');
const { encodeShape, octahedron, cuboid, strip, fan } = require('../../tools/shapes.js');

const [caseName, hostsim, sourceDir, workDir, sceneGen, hostsimImport] = process.argv.slice(2);
const failures = [];
const expect = (ok, what) => ok || failures.push(what);
const TOLERANCE = 1e-9;

// ---- hostsim ---------------------------------------------------------------------------------

function runHostsim(name, scene, script, extra = []) {
    fs.mkdirSync(workDir, { recursive: true });
    const page = path.join(workDir, `${name}.html`);
    const saved = path.join(workDir, `${name}.saved.json`);
    const run = spawnSync(hostsim, ['--scene', scene, '--script', script, '--view', page, '--save', saved, ...extra],
        { encoding: 'utf8' });
    if (run.status !== 0)
        throw new Error(`hostsim ${name}: status ${run.status}\n${run.stderr}`);
    return { page, saved: JSON.parse(fs.readFileSync(saved, 'utf8')) };
}

function writeScene(name, scene) {
    const file = path.join(workDir, `${name}.scene.json`);
    fs.mkdirSync(workDir, { recursive: true });
    fs.writeFileSync(file, JSON.stringify(scene));
    return file;
}

function writeScript(name, text) {
    const file = path.join(workDir, `${name}.script.txt`);
    fs.mkdirSync(workDir, { recursive: true });
    fs.writeFileSync(file, text);
    return file;
}

const BATCH = 'menubar tMenuBar demo\nmenu 一括配置.\ntype y\nmenu QUIT\n';
const ROUNDED_BATCH = 'menubar tMenuBar demo\nmenu 四捨五入.\nmenu 小数点第二位.\nmenu Quit\nmenu 一括配置.\ntype y\nmenu QUIT\n';

// ---- the saved scene, composed from the top down ----------------------------------------------

const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const frameOf = (r) => ({ origin: r.origin, x: r.x_axis, y: r.y_axis, z: cross(r.x_axis, r.y_axis) });
// A direction or point given in frame f, in f's parent.
const along = (v, f) => [0, 1, 2].map((k) => v[0] * f.x[k] + v[1] * f.y[k] + v[2] * f.z[k]);
const within = (child, parent) => ({
    origin: along(child.origin, parent).map((c, k) => c + parent.origin[k]),
    x: along(child.x, parent), y: along(child.y, parent), z: along(child.z, parent),
});

function modelsByName(scene) {
    return new Map(scene.models.map((m) => [m.name, m]));
}

// The components of a model as the pick list names them: NAME, NAME[k] among the active ones
// of that model, #ID for a suppressed one.
function namedComponents(model) {
    const seen = new Map();
    return model.features.filter((f) => f.type === 'component').map((f) => {
        if (f.status === 'suppressed')
            return { name: `#${f.id}`, feature: f };
        const k = (seen.get(f.model) || 0) + 1;
        seen.set(f.model, k);
        return { name: k === 1 ? f.model : `${f.model}[${k}]`, feature: f };
    });
}

// Every occurrence path under the current model (suppressed ones not entered).
function allOccurrences(scene, limit = 10000) {
    const models = modelsByName(scene);
    const out = new Map();
    const walk = (model, prefix, frame) => {
        for (const { name, feature } of namedComponents(model)) {
            const p = prefix + name;
            const f = within(frameOf(feature.resolved), frame);
            out.set(p, f);
            if (out.size > limit)
                throw new Error('scene too large to walk');
            if (feature.status !== 'suppressed')
                walk(models.get(feature.model), p + '/', f);
        }
    };
    walk(models.get(scene.current), '', { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] });
    return out;
}

// One occurrence by its path, composed segment by segment.
function occurrenceAt(scene, occurrencePath) {
    const models = modelsByName(scene);
    let model = models.get(scene.current);
    let frame = { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] };
    for (const segment of occurrencePath.split('/')) {
        const found = namedComponents(model).find((c) => c.name === segment);
        if (!found)
            return null;
        frame = within(frameOf(found.feature.resolved), frame);
        model = models.get(found.feature.model);
    }
    return frame;
}

function farthest(a, b) {
    let worst = 0;
    for (const key of ['origin', 'x', 'y', 'z'])
        for (let k = 0; k < 3; ++k)
            worst = Math.max(worst, Math.abs(a[key][k] - b[key][k]));
    return worst;
}

// How far frame b lies from frame a: the distance of the origins and the turn's angle (degrees),
// from how far the axes lie apart (2 sqrt(2) sin(angle / 2)), precise for small turns.
function moveBetween(a, b) {
    const distance = Math.hypot(...b.origin.map((c, k) => c - a.origin[k]));
    const apart = Math.hypot(...['x', 'y', 'z'].flatMap((axis) => a[axis].map((c, k) => c - b[axis][k])));
    return { distance, angle: 2 * Math.asin(Math.min(1, apart / (2 * Math.SQRT2))) * 180 / Math.PI };
}

// Every drawn occurrence sits where the saved scene puts it; with `complete`, every occurrence
// of the saved scene is drawn.
function checkPositions(drawn, scene, { complete = true, what = 'after' } = {}) {
    expect(drawn.length > 0, 'nothing drawn');
    const every = complete ? allOccurrences(scene) : null;
    for (const d of drawn) {
        const expected = complete ? every.get(d.path) : occurrenceAt(scene, d.path);
        if (!expected) {
            expect(false, `${what}: drawn ${d.path} is not in the saved scene`);
            continue;
        }
        const error = farthest(d, expected);
        expect(error <= TOLERANCE, `${what}: ${d.path} drawn ${error} away from its composed position`);
    }
    if (complete) {
        const expected = [...every.keys()].sort();
        const paths = drawn.map((d) => d.path).sort();
        expect(JSON.stringify(paths) === JSON.stringify(expected),
            `${what}: drawn paths ${paths.join(' ')}; expected ${expected.join(' ')}`);
    }
}

// ---- the page ---------------------------------------------------------------------------------

// Opens the page (within options.timeout ms when given) and runs body on it.
async function withPage(file, body, options) {
    const browser = await launch();
    try {
        const opened = await open(browser, file, options);
        const { page, problems } = opened;
        const errors = await page.evaluate(() => window.hostsimView.errors);
        expect(problems.length === 0 && errors.length === 0,
            `the page reported: ${[...problems, ...errors].join('; ')}`);
        await body(page, opened);
    } finally {
        await browser.close();
    }
}

const drawnNow = (page) => page.evaluate(() => window.hostsimView.drawn());
const sceneData = (page) => page.evaluate(() => JSON.parse(document.getElementById('scene-data').textContent));
// Every occurrence as the page read it from the data (path, model, depth, change, ...).
const occurrencesOf = (page) => page.evaluate(() => window.hostsimView.occurrences());

// Pixels the WebGL canvas drew (not transparent).
const paintedPixels = (page) => page.evaluate(() => {
    const canvas = document.querySelector('#view canvas');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    let painted = 0;
    for (let i = 3; i < pixels.length; i += 4)
        painted += pixels[i] > 0;
    return painted;
});

// How many pixels differ between two screenshots (PNG buffers).
const differingPixels = (page, a, b) => page.evaluate(async (a64, b64) => {
    const load = (data) => new Promise((done, fail) => {
        const image = new Image();
        image.onload = () => done(image);
        image.onerror = fail;
        image.src = 'data:image/png;base64,' + data;
    });
    const read = (image) => {
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height).data;
    };
    const [pa, pb] = [read(await load(a64)), read(await load(b64))];
    let differ = 0;
    for (let i = 0; i < pa.length; i += 4)
        differ += pa[i] !== pb[i] || pa[i + 1] !== pb[i + 1] || pa[i + 2] !== pb[i + 2];
    return differ;
}, a.toString('base64'), b.toString('base64'));

const shot = (page) => page.screenshot({ type: 'png' });

// The canvas as it is now, kept in the page under `name`.
const capture = (page, name) => page.evaluate((n) => {
    const canvas = document.querySelector('#view canvas');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    copy.getContext('2d').drawImage(canvas, 0, 0);
    (window.captures = window.captures || {})[n] = copy.getContext('2d').getImageData(0, 0, copy.width, copy.height);
}, name);
// How many pixels of screen rectangle r differ between captures a and b.
const differIn = (page, a, b, r) => page.evaluate((a, b, r) => {
    const [pa, pb] = [window.captures[a], window.captures[b]];
    const scale = pa.width / window.innerWidth;
    let differ = 0;
    for (let y = Math.max(0, Math.floor(r.y * scale)); y < Math.min(pa.height, (r.y + r.h) * scale); ++y)
        for (let x = Math.max(0, Math.floor(r.x * scale)); x < Math.min(pa.width, (r.x + r.w) * scale); ++x) {
            const i = 4 * (y * pa.width + x);
            differ += pa.data[i] !== pb.data[i] || pa.data[i + 1] !== pb.data[i + 1] || pa.data[i + 2] !== pb.data[i + 2] ||
                pa.data[i + 3] !== pb.data[i + 3];
        }
    return differ;
}, a, b, r);

// How many pixels of the canvas capture `name` lie near each colour (0xRRGGBB; the channels'
// distances adding up to at most `near`), within screen rectangle r (all when none).
const coloursIn = (page, name, colours, r = null, near = 30) => page.evaluate((n, colours, r, near) => {
    const c = window.captures[n];
    const scale = c.width / window.innerWidth;
    const [x0, y0] = r ? [Math.max(0, Math.floor(r.x * scale)), Math.max(0, Math.floor(r.y * scale))] : [0, 0];
    const [x1, y1] = r ? [Math.min(c.width, Math.ceil((r.x + r.w) * scale)), Math.min(c.height, Math.ceil((r.y + r.h) * scale))]
        : [c.width, c.height];
    const counts = colours.map(() => 0);
    for (let y = y0; y < y1; ++y)
        for (let x = x0; x < x1; ++x) {
            const i = 4 * (y * c.width + x);
            if (c.data[i + 3] === 0)
                continue;
            colours.forEach((colour, k) => {
                counts[k] += Math.abs(c.data[i] - (colour >> 16)) + Math.abs(c.data[i + 1] - ((colour >> 8) & 255)) +
                    Math.abs(c.data[i + 2] - (colour & 255)) <= near;
            });
        }
    return counts;
}, name, colours, r, near);

// The mean colour ([r, g, b]) of the canvas capture `name` within screen rectangle r.
const meanColour = (page, name, r) => page.evaluate((n, r) => {
    const c = window.captures[n];
    const scale = c.width / window.innerWidth;
    const sum = [0, 0, 0];
    let count = 0;
    for (let y = Math.floor(r.y * scale); y < (r.y + r.h) * scale; ++y)
        for (let x = Math.floor(r.x * scale); x < (r.x + r.w) * scale; ++x, ++count)
            for (let k = 0; k < 3; ++k)
                sum[k] += c.data[4 * (y * c.width + x) + k];
    return sum.map((v) => v / Math.max(count, 1));
}, name, r);
const colourDistance = (a, b) => Math.hypot(...a.map((c, k) => c - b[k]));
// How many pixels of the canvas capture `name` within screen rectangle r are each colour
// (0xRRGGBB) shaded: in linear light, the colour times one factor (the page's shades run from
// 0.36 to 1) within 0.02 in every channel.
const shadedLike = (page, name, r, colours) => page.evaluate((n, r, colours) => {
    const c = window.captures[n];
    const scale = c.width / window.innerWidth;
    const linear = (v) => (v /= 255) <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    const targets = colours.map((hex) => [hex >> 16, (hex >> 8) & 255, hex & 255].map(linear));
    const counts = colours.map(() => 0);
    for (let y = Math.max(0, Math.floor(r.y * scale)); y < Math.min(c.height, (r.y + r.h) * scale); ++y)
        for (let x = Math.max(0, Math.floor(r.x * scale)); x < Math.min(c.width, (r.x + r.w) * scale); ++x) {
            const i = 4 * (y * c.width + x);
            const p = [c.data[i], c.data[i + 1], c.data[i + 2]].map(linear);
            targets.forEach((t, k) => {
                const s = (p[0] * t[0] + p[1] * t[1] + p[2] * t[2]) / (t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
                counts[k] += s > 0.3 && s < 1.02 && p.every((v, j) => Math.abs(v - s * t[j]) <= 0.02);
            });
        }
    return counts;
}, name, r, colours);

// The labels on the screen (shown ones only), with their screen rectangles.
const shownLabels = (page) => page.$$eval('#label-layer .label', (labels) => labels
    .filter((l) => getComputedStyle(l).display !== 'none')
    .map((l) => {
        const r = l.getBoundingClientRect();
        return { text: l.textContent, change: l.classList.contains('change'), x: r.left, y: r.top, w: r.width, h: r.height };
    }));
// The models drawn (name, `as` shape or box, triangles of one occurrence, occurrences shown).
const drawnModels = (page) => page.evaluate(() => window.hostsimView.models());

// The scene's models given a box and shape each from meshes ({name: {points, triangles}}).
const withShapes = (models, meshes) => models.map((m) => (meshes[m.name]
    ? { ...m, ...encodeShape(meshes[m.name].points, meshes[m.name].triangles) } : m));

// Clicks the tree row's button (hide, show, isolate) of the component at path.
const treeButton = (page, path, text) => page.$eval(`#tree-list .row[title="${path}"]`, (row, t) =>
    [...row.querySelectorAll('button')].find((b) => b.textContent === t).click(), text);

// The screen rectangles of the panel's cards, the tool bar and the explode slider.
const panelRects = (page) => page.$$eval('#panel > .card, #toolbar, #explode-bar', (cards) => cards
    .filter((c) => c.offsetParent !== null)
    .map((c) => {
        const r = c.getBoundingClientRect();
        return { text: c.id, x: r.left, y: r.top, w: r.width, h: r.height };
    }));
const overlap = (a, b) => Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x) > 0.5 &&
    Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y) > 0.5;

// At most five change labels, no two labels over each other nor over the panel.
async function checkLabels(page, what) {
    const labels = await shownLabels(page);
    const changes = labels.filter((l) => l.change);
    expect(changes.length <= 5, `${what}: ${changes.length} change labels shown`);
    const cards = await panelRects(page);
    labels.forEach((a, k) => {
        for (const b of [...labels.slice(k + 1), ...cards])
            expect(!overlap(a, b), `${what}: label "${a.text}" overlaps "${b.text}"`);
    });
    return labels;
}

// ---- the cases ----------------------------------------------------------------------------------

// The moved scene on an open page: the before and after states against the saved scenes.
async function checkMoved(page, before, saved) {
    checkPositions(await drawnNow(page), saved);
    const painted = await paintedPixels(page);
    expect(painted > 2000, `the canvas painted ${painted} pixels`);
    const after = await shot(page);
    await page.evaluate(() => window.hostsimView.setState('before'));
    checkPositions(await drawnNow(page), before, { what: 'before' });
    const beforeShot = await shot(page);
    await page.evaluate(() => window.hostsimView.setState('after'));
    const again = await shot(page);
    const differ = await differingPixels(page, after, beforeShot);
    expect(differ > 500, `before and after differ in ${differ} pixels`);
    const back = await differingPixels(page, after, again);
    expect(back === 0, `after, before, after again: ${back} pixels differ`);
    const occurrences = await occurrencesOf(page);
    const motor = occurrences.find((o) => o.path === 'MOTOR');
    expect(motor.change && Math.abs(motor.change.distance - 300) < 1e-9 && motor.change.angle < 1e-6,
        `MOTOR change ${JSON.stringify(motor.change)}`);
    const suppressed = occurrences.filter((o) => o.suppressed).map((o) => o.path);
    expect(JSON.stringify(suppressed) === '["#5"]', `suppressed: ${suppressed}`);
}

const cases = {
    // The placement example: the motor placed with rounding; the layout part's csys, the created
    // one, the change with its distance and angle.
    async placement() {
        const dir = path.join(sourceDir, 'examples/placement');
        const scene = path.join(dir, 'scene.json');
        const before = runHostsim('placement-before', scene, '/dev/null').saved;
        const { page: file, saved } = runHostsim('placement', scene, path.join(dir, 'script.txt'));
        await withPage(file, async (page) => {
            checkPositions(await drawnNow(page), saved);
            const data = await sceneData(page);
            const layout = data.models.find((m) => m.name === 'LAYOUT');
            expect(layout && layout.layout, 'LAYOUT is not marked as the layout part');
            const csys = (name) => layout.csys.find((c) => c.name === name) || {};
            expect(csys('CS0').base && !csys('FLOOR').base, 'CS0 is not the only base csys');
            expect(csys('CS1').created && !csys('CS0').created, 'CS1 alone is not marked created');
            const changed = (await occurrencesOf(page)).filter((o) => o.change);
            expect(changed.length === 1 && changed[0].path === 'MOTOR', `changed: ${changed.map((o) => o.path)}`);
            const motor = changed[0];
            const was = occurrenceAt(before, 'MOTOR');
            const now = occurrenceAt(saved, 'MOTOR');
            const distance = Math.hypot(...now.origin.map((c, k) => c - was.origin[k]));
            const trace = ['x', 'y', 'z'].reduce((sum, a) => sum + was[a].reduce((s, c, k) => s + c * now[a][k], 0), 0);
            const angle = Math.acos(Math.min(1, Math.max(-1, (trace - 1) / 2))) * 180 / Math.PI;
            expect(motor.change.redefined, 'MOTOR is not marked redefined');
            expect(Math.abs(motor.change.distance - distance) < 1e-9 && distance > 0.01,
                `MOTOR moved ${motor.change.distance}, composed ${distance}`);
            expect(Math.abs(motor.change.angle - angle) < 1e-6, `MOTOR turned ${motor.change.angle}, composed ${angle}`);
            // The add-in's own report of the motor after placing it (the example's transcript).
            expect(motor.turns.every((t, k) => Math.abs(t - [12.3, -33.3, 147.8][k]) < 1e-6) &&
                motor.moves.every((m, k) => Math.abs(m - [412.4, 148.9, -186.5][k]) < 1e-9),
                `MOTOR turns ${motor.turns}, moves ${motor.moves}`);
            expect(JSON.stringify(motor.constraints) === '["CS0 to LAYOUT/CS1"]', `MOTOR constraints ${motor.constraints}`);
            await page.evaluate(() => window.hostsimView.setState('before'));
            checkPositions(await drawnNow(page), before, { what: 'before' });
            // A click on the motor's box shows its details.
            await page.evaluate(() => window.hostsimView.setState('after'));
            await page.evaluate(() => window.hostsimView.select('MOTOR'));
            const details = await page.$eval('#detail-body', (e) => e.textContent);
            expect(details.includes('MOTOR') && details.includes('CS0 to LAYOUT/CS1') && details.includes('147.8'),
                `details: ${details}`);
            // The motor, its change and the created csys are named, none over another.
            const texts = (await checkLabels(page, 'placement')).map((l) => l.text);
            for (const name of ['MOTOR', 'CS1 · created', 'CS0 · base'])
                expect(texts.some((t) => t.startsWith(name)), `no label "${name}" among ${texts.join(' | ')}`);
        });
    },

    // Batch placements: what the page reports as changed against the two saved scenes, composed
    // here. A move above the tolerance (1e-6 mm, 1e-6 degrees) is a change; a redefined component
    // that stayed is constrained in place; what a moved sub-assembly carried is no change of its own.
    async batch() {
        const plant = path.join(workDir, 'plant300.scene.json');
        fs.mkdirSync(workDir, { recursive: true });
        const generated = spawnSync(sceneGen, ['300', '1'], { maxBuffer: 1 << 28 });
        expect(generated.status === 0, `scene_gen: ${generated.stderr}`);
        fs.writeFileSync(plant, generated.stdout);
        const table = [
            // The imported AS1: four packaged components fixed where they are.
            { name: 'as1', scene: path.join(sourceDir, 'examples/step_assembly/scene.json'), script: BATCH,
                moved: [], inPlace: ['L-BRACKET-ASSEMBLY', 'L-BRACKET-ASSEMBLY[2]', 'PLATE', 'ROD-ASSEMBLY'] },
            // A layout part 300 above the origin: the motor and the packaged ARM move up, ARM's
            // brackets with it.
            { name: 'carried', scene: path.join(__dirname, 'moved/scene.json'), script: BATCH,
                moved: ['ARM', 'MOTOR'], inPlace: [] },
            // 300 components and the one to pick, rounded to 0.1: most move a little, more than five
            // labels could name.
            { name: 'plant', scene: plant, script: ROUNDED_BATCH, minMoved: 250, changed: 301 },
        ];
        for (const t of table) {
            const before = runHostsim(`${t.name}-before`, t.scene, '/dev/null').saved;
            const { page: file, saved } = runHostsim(`batch-${t.name}`, t.scene, writeScript(`batch-${t.name}`, t.script));
            await withPage(file, async (page) => {
                checkPositions(await drawnNow(page), saved, { what: t.name });
                const occurrences = await occurrencesOf(page);
                const was = allOccurrences(before), now = allOccurrences(saved);
                for (const o of occurrences) {
                    const { distance, angle } = moveBetween(was.get(o.path), now.get(o.path));
                    const beyond = distance > 1e-6 || angle > 1e-6;
                    const kind = o.change ? o.change.kind : 'none';
                    expect(kind !== 'moved' || beyond, `${t.name}: ${o.path} reported moved by ${distance}, ${angle}°`);
                    expect(kind !== 'in_place' || (!beyond && o.change.redefined),
                        `${t.name}: ${o.path} reported in place, moved ${distance}, ${angle}°`);
                    expect(o.depth > 1 || !beyond || kind === 'moved', `${t.name}: ${o.path} moved ${distance}, not reported`);
                }
                const paths = (kind) => occurrences.filter((o) => o.change && o.change.kind === kind).map((o) => o.path).sort();
                if (t.moved) {
                    expect(JSON.stringify(paths('moved')) === JSON.stringify(t.moved), `${t.name}: moved ${paths('moved')}`);
                    expect(JSON.stringify(paths('in_place')) === JSON.stringify(t.inPlace), `${t.name}: in place ${paths('in_place')}`);
                } else {
                    expect(paths('moved').length >= t.minMoved && paths('moved').length + paths('in_place').length === t.changed,
                        `${t.name}: ${paths('moved').length} moved, ${paths('in_place').length} in place`);
                }
                const labels = await checkLabels(page, t.name);
                // The change labels name the largest moves.
                const largest = occurrences.filter((o) => o.change && o.change.kind === 'moved')
                    .sort((a, b) => b.change.distance - a.change.distance).slice(0, 5).map((o) => o.change.distance);
                for (const l of labels.filter((x) => x.change && !x.text.includes('created'))) {
                    const o = occurrences.find((x) => l.text.startsWith(x.path + 'moved'));
                    expect(o && o.change.distance >= largest[largest.length - 1], `${t.name}: label "${l.text}" is not a largest move`);
                }
                const list = await page.$$eval('#change-list .row', (rows) => rows.map((r) => r.textContent));
                expect(list.length > 0 && (t.moved ? list.some((r) => r.startsWith('Constrained in place') || r.startsWith('Moved')) : true),
                    `${t.name}: change list ${list.slice(0, 4).join(' | ')}`);
            });
        }
    },

    // What the session changed, in sight after a batch run on the imported AS1 and on the
    // placement example: each mark of the legend the run leaves is found in a screenshot (the
    // mark of a component constrained in place, the created csys's orange origin, the layout's
    // base csys), none of them before the run; each created csys's x, y and z axes in their own
    // colours about its origin.
    async marks() {
        const IN_PLACE = 0x2a9d8f, CREATED = 0xe8890c, BASE = 0x1d2733, AXES = [0xd63a3a, 0x2e9e48, 0x2f6fd6];
        const table = [
            { name: 'as1', scene: path.join(sourceDir, 'examples/step_assembly/scene.json'), inPlace: 4 },
            { name: 'placement', scene: path.join(sourceDir, 'examples/placement/scene.json'), inPlace: 4 },
        ];
        const script = writeScript('marks', BATCH);
        for (const t of table) {
            const runs = { before: runHostsim(`marks-${t.name}-before`, t.scene, '/dev/null'),
                after: runHostsim(`marks-${t.name}`, t.scene, script) };
            const counts = {};
            for (const [when, run] of Object.entries(runs))
                await withPage(run.page, async (page) => {
                    const inPlace = (await occurrencesOf(page)).filter((o) => o.change && o.change.kind === 'in_place');
                    expect(when === 'before' || inPlace.length === t.inPlace, `${t.name}: ${inPlace.length} constrained in place`);
                    await capture(page, when);
                    counts[when] = await coloursIn(page, when, [IN_PLACE, CREATED, BASE]);
                    if (when === 'before')
                        return;
                    // About each created csys's origin: its three axes' colours (lines, blended at their
                    // edges) and its orange mark.
                    const created = (await sceneData(page)).models.flatMap((m) => m.csys.filter((c) => c.created).map((c) => c.name));
                    const drawnCsys = (await page.evaluate(() => window.hostsimView.csys())).filter((c) => created.includes(c.name));
                    expect(drawnCsys.length === t.inPlace, `${t.name}: created csys drawn: ${drawnCsys.map((c) => c.name)}`);
                    for (const c of drawnCsys) {
                        const at = await page.evaluate((o) => window.hostsimView.screenPoint(o), c.origin);
                        const found = await coloursIn(page, when, [...AXES, CREATED], { x: at.x - 40, y: at.y - 40, w: 80, h: 80 }, 60);
                        expect(found.every((n) => n >= 3), `${t.name}: about ${c.name}'s origin, x y z and orange pixels: ${found}`);
                    }
                });
            const [inPlace, created, base] = counts.after;
            expect(inPlace >= 20 * t.inPlace && counts.before[0] < 5,
                `${t.name}: constrained-in-place pixels: ${counts.before[0]} before, ${inPlace} after`);
            expect(created >= 20 * t.inPlace && counts.before[1] < 5, `${t.name}: created pixels: ${counts.before[1]} before, ${created} after`);
            expect(base >= 20, `${t.name}: ${base} pixels of the base csys's mark`);
        }
    },

    // A selected component hidden behind another is still seen: where it lies on the screen the
    // view shows its colour (as drawn with nothing before it) rather than the one in front; a part
    // selected, then a sub-assembly holding it.
    async selection() {
        const part = (name, half) => ({ name, type: 'part', box: { min: [-half, -half, -half], max: [half, half, half] },
            features: [{ type: 'csys', name: 'CS0' }] });
        const toward = [1, -1.5, 0.9].map((c) => c / Math.hypot(1, 1.5, 0.9));   // the iso view's camera side
        const at = (model, distance) => ({ type: 'component', model,
            position: { origin: toward.map((c) => c * distance), x_axis: [1, 0, 0], y_axis: [0, 1, 0] } });
        const assembly = (name, ...components) => ({ name, type: 'assembly', features: [{ type: 'csys', name: 'CS0' }, ...components] });
        const table = [
            { name: 'part', selected: 'HIDDEN', hidden: 'HIDDEN', models: [assembly('STACK', at('HIDDEN', 0), at('SCREEN', 300))] },
            { name: 'sub-assembly', selected: 'HOLDER', hidden: 'HOLDER/HIDDEN',
                models: [assembly('HOLDER', at('HIDDEN', 0)), assembly('STACK', at('HOLDER', 0), at('SCREEN', 300))] },
        ];
        for (const t of table) {
            const scene = writeScene(`selection-${t.name}`, { current: 'STACK', models: [part('SCREEN', 120), part('HIDDEN', 20), ...t.models] });
            const { page: file, saved } = runHostsim(`selection-${t.name}`, scene, '/dev/null');
            await withPage(file, async (page) => {
                checkPositions(await drawnNow(page), saved);
                const r = await page.evaluate((p) => window.hostsimView.screenRect(p), t.hidden);
                const inner = { x: r.x + r.w * 0.35, y: r.y + r.h * 0.35, w: r.w * 0.3, h: r.h * 0.3 };
                await capture(page, 'unselected');
                await page.evaluate((p) => window.hostsimView.select(p), t.selected);
                await capture(page, 'selected');
                await page.click('#tab-tree');
                await treeButton(page, 'SCREEN', 'hide');
                await capture(page, 'alone');
                const [unselected, selected, alone] = [await meanColour(page, 'unselected', inner),
                    await meanColour(page, 'selected', inner), await meanColour(page, 'alone', inner)];
                expect(colourDistance(unselected, alone) > 30, `${t.name}: HIDDEN is not hidden by SCREEN: ${unselected} and ${alone}`);
                expect(colourDistance(selected, alone) < colourDistance(selected, unselected) / 3,
                    `${t.name}: ${t.selected} selected, HIDDEN shows ${selected}: its own colour ${alone}, SCREEN's ${unselected}`);
                await page.keyboard.press('Escape');
                await treeButton(page, 'SCREEN', 'show');
                await capture(page, 'again');
                expect(await differIn(page, 'unselected', 'again', { x: 0, y: 0, w: 4000, h: 4000 }) === 0,
                    `${t.name}: the view without the selection is not as before`);
            });
        }
    },

    // The exploded view on AS1 after a batch run: each top-level component, with all it holds,
    // moves out from the assembly's centre by the slider's amount times the distance of its
    // centre (composed here from the saved scene's boxes) from it; the layout part stays; each
    // created csys moves with the component constrained to it; back at 0 the view is exactly as
    // it was.
    async explode() {
        const scene = path.join(sourceDir, 'examples/step_assembly/scene.json');
        const { page: file, saved } = runHostsim('explode', scene, writeScript('explode', BATCH));
        // Each top-level component's centre less the assembly's, the layout part left out.
        const models = modelsByName(saved);
        const boxes = new Map(), all = { min: [Infinity, Infinity, Infinity], max: [-Infinity, -Infinity, -Infinity] };
        const grow = (b, p) => p.forEach((c, k) => {
            b.min[k] = Math.min(b.min[k], c);
            b.max[k] = Math.max(b.max[k], c);
        });
        const walk = (model, prefix, frame, top) => {
            for (const { name, feature } of namedComponents(model)) {
                const f = within(frameOf(feature.resolved), frame);
                const child = models.get(feature.model), topName = top || prefix + name;
                const inner = feature.status !== 'suppressed' && namedComponents(child).length > 0;
                if (inner)
                    walk(child, prefix + name + '/', f, topName);
                else {
                    const box = child.box;
                    const corners = box ? [0, 1, 2, 3, 4, 5, 6, 7].map((i) => along([i & 1 ? box.max[0] : box.min[0],
                        i & 2 ? box.max[1] : box.min[1], i & 4 ? box.max[2] : box.min[2]], f).map((c, k) => c + f.origin[k]))
                        : [f.origin];
                    if (!boxes.has(topName))
                        boxes.set(topName, { min: [Infinity, Infinity, Infinity], max: [-Infinity, -Infinity, -Infinity] });
                    corners.forEach((p) => grow(boxes.get(topName), p));
                }
            }
        };
        walk(models.get(saved.current), '', { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] }, null);
        await withPage(file, async (page) => {
            const data = await sceneData(page);
            const occurrences = await occurrencesOf(page);
            const layoutTops = occurrences.filter((o) => o.depth === 1 && data.models[o.model].layout).map((o) => o.path);
            expect(layoutTops.length === 1, `layout parts at the top: ${layoutTops}`);
            for (const [top, b] of boxes)
                if (!layoutTops.includes(top))
                    [b.min, b.max].forEach((p) => grow(all, p));
            const middle = (b) => b.min.map((c, k) => (c + b.max[k]) / 2);
            const centre = middle(all);
            const away = (top) => (layoutTops.includes(top) ? [0, 0, 0] : middle(boxes.get(top)).map((c, k) => c - centre[k]));
            const topOf = (p) => p.split('/')[0];
            // The constrained component of each created csys, from the constraints to a csys of
            // the layout part as listed (the layout part's own constraint, to the top's CS0, is
            // not one of them).
            const movedCsys = new Map();
            for (const o of occurrences)
                for (const c of o.constraints) {
                    const target = c.slice(c.lastIndexOf(' to ') + 4);
                    if (target.startsWith('LAYOUT/'))
                        movedCsys.set(target.slice(target.lastIndexOf('/') + 1), topOf(o.path));
                }

            const still = await drawnNow(page);
            const stillCsys = await page.evaluate(() => window.hostsimView.csys());
            const stillLabels = await shownLabels(page);
            await capture(page, 'still');
            const check = async (amount, how) => {
                const drawn = await drawnNow(page);
                drawn.forEach((d, k) => {
                    const expected = away(topOf(d.path)).map((c, n) => still[k].origin[n] + amount * c);
                    const error = Math.max(...expected.map((c, n) => Math.abs(c - d.origin[n])));
                    const turned = ['x', 'y', 'z'].some((a) => d[a].some((c, n) => c !== still[k][a][n]));
                    expect(error < 1e-6 && !turned, `${how} ${amount}: ${d.path} at ${d.origin}, expected ${expected}`);
                });
                const csys = await page.evaluate(() => window.hostsimView.csys());
                csys.forEach((c, k) => {
                    const top = movedCsys.has(c.name) && stillCsys[k].model === 'LAYOUT' ? movedCsys.get(c.name) : layoutTops[0];
                    const expected = away(top).map((v, n) => stillCsys[k].origin[n] + amount * v);
                    const error = Math.max(...expected.map((v, n) => Math.abs(v - c.origin[n])));
                    expect(error < 1e-6, `${how} ${amount}: csys ${c.name} at ${c.origin}, expected ${expected} (with ${top})`);
                });
            };
            expect(stillCsys.filter((c) => movedCsys.has(c.name)).length === 4, `created csys: ${JSON.stringify(stillCsys)}`);
            await page.evaluate(() => window.hostsimView.explode(1));
            await check(1, 'exploded by');
            // The slider itself, at 0.35.
            await page.$eval('#explode', (e) => {
                e.value = 35;
                e.dispatchEvent(new Event('input'));
            });
            await check(0.35, 'the slider at');
            await page.click('#explode-reset');
            const back = await drawnNow(page);
            expect(JSON.stringify(back) === JSON.stringify(still), 'back at 0, the components are not exactly where they were');
            await capture(page, 'back');
            const differ = await differIn(page, 'still', 'back', { x: 0, y: 0, w: 4000, h: 4000 });
            expect(differ === 0, `back at 0, ${differ} pixels differ from the view before`);
            const labels = await shownLabels(page);
            expect(JSON.stringify(labels) === JSON.stringify(stillLabels),
                `back at 0, the labels are not where they were: ${JSON.stringify(labels)}`);
        });
    },

    // Finding a component: the tree's search by part of a name, a click that frames it, the
    // standard views, the camera kept above the grid, a panel that fits 900x600 and folds away.
    async find() {
        const { page: file, saved } = runHostsim('find', path.join(sourceDir, 'examples/step_assembly/scene.json'), '/dev/null');
        await withPage(file, async (page) => {
            checkPositions(await drawnNow(page), saved);
            const panel = await page.$eval('#panel', (e) => e.getBoundingClientRect().right);
            expect(panel <= 0.3 * 900, `the panel reaches ${panel} px of 900`);
            await page.click('#tab-tree');
            await page.type('#search', '[2]/l-b');
            const rows = await page.$$eval('#tree-list .row', (r) => r.map((e) => e.title));
            expect(JSON.stringify(rows) === '["L-BRACKET-ASSEMBLY[2]","L-BRACKET-ASSEMBLY[2]/L-BRACKET"]', `found ${rows}`);
            const target = 'L-BRACKET-ASSEMBLY[2]/L-BRACKET';
            await page.click(`#tree-list .row[title="${target}"] .what`);
            const frame = occurrenceAt(saved, target);
            const box = modelsByName(saved).get('L-BRACKET').box;
            const middle = box.min.map((c, k) => (c + box.max[k]) / 2);
            const centre = along(middle, frame).map((c, k) => c + frame.origin[k]);
            const aim = await page.evaluate(() => window.hostsimView.target());
            expect(aim.every((c, k) => Math.abs(c - centre[k]) < 1e-9), `aimed at ${aim}, the bracket's centre is ${centre}`);
            const details = await page.$eval('#detail-body', (e) => e.textContent);
            expect(details.startsWith(target), `details: ${details}`);
            // its own name, the STEP occurrence's, in the details and in its record
            expect(details.includes('namel-bracket_1'), `details without the name: ${details}`);
            const record = (await page.evaluate(() => window.hostsimView.occurrences())).find((o) => o.path === target);
            expect(record && record.name === 'l-bracket_1', `the record's name: ${record && record.name}`);
            // The search cleared, the tree lists the top level, and says there is more below when
            // a branch is opened past the list's height.
            await page.$eval('#search', (e) => { e.value = ''; e.dispatchEvent(new Event('input')); });
            const top = await page.$$eval('#tree-list .row', (r) => r.map((e) => e.title));
            expect(top.includes('PLATE') && top.every((p) => !p.includes('/') || p.startsWith('L-BRACKET-ASSEMBLY[2]')),
                `tree: ${top}`);

            // Isolate shows only the bracket (the rest greyed in the tree, the view changed); show all
            // brings everything back.
            await capture(page, 'all');
            await page.evaluate((p) => window.hostsimView.select(p), target);   // its row in sight
            await page.$eval(`#tree-list .row[title="${target}"]`, (row) => [...row.querySelectorAll('button')]
                .find((b) => b.textContent === 'isolate').click());
            await capture(page, 'isolated');
            const off = await page.$$eval('#tree-list .row.off', (r) => r.map((e) => e.title));
            expect(off.length > 0 && !off.includes(target), `isolated, the tree greys ${off}`);
            expect(await differIn(page, 'all', 'isolated', { x: 0, y: 0, w: 900, h: 600 }) > 1000, 'isolating changed nothing drawn');
            await page.click('#show-all');
            expect((await page.$$('#tree-list .row.off')).length === 0, 'show all left components hidden');

            // Standard views look from where they say; the orbit stops at the grid.
            const direction = async () => page.evaluate(() => {
                const v = window.hostsimView, t = v.target(), p = v.camera().position;
                const d = p.map((c, k) => c - t[k]);
                const n = Math.hypot(...d);
                return d.map((c) => c / n);
            });
            const views = { top: [0, 0, 1], front: [0, -1, 0], right: [1, 0, 0] };
            for (const [name, expected] of Object.entries(views)) {
                await page.evaluate((n) => window.hostsimView.view(n), name);
                const d = await direction();
                expect(d.every((c, k) => Math.abs(c - expected[k]) < 1e-2), `${name} view looks from ${d}`);
            }
            // The wheel zooms toward the cursor: a component under it stays under it, larger.
            await page.evaluate(() => window.hostsimView.view('iso'));
            const rectOf = (p) => page.evaluate((x) => window.hostsimView.screenRect(x), p);
            const nut = 'ROD-ASSEMBLY/NUT';
            const was = await rectOf(nut);
            const cursor = [was.x + was.w / 2, was.y + was.h / 2];
            await page.mouse.move(...cursor);
            for (let k = 0; k < 3; ++k)
                await page.mouse.wheel({ deltaY: -200 });
            await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
            const now = await rectOf(nut);
            const drift = Math.hypot(now.x + now.w / 2 - cursor[0], now.y + now.h / 2 - cursor[1]);
            expect(now.w > 1.2 * was.w && drift < 0.25 * now.w, `zoomed at ${nut}: ${JSON.stringify(was)} became ${JSON.stringify(now)}`);
            await page.evaluate(() => window.hostsimView.view('iso'));
            await page.mouse.move(600, 400);
            await page.mouse.down();
            await page.mouse.move(600, 100, { steps: 8 });
            await page.mouse.up();
            const under = await direction();
            expect(under[2] >= -1e-6, `dragged up, the camera looks from ${under}`);
            await page.evaluate(() => window.hostsimView.project(true));
            expect((await page.evaluate(() => window.hostsimView.camera())).orthographic, 'no orthographic camera');
            expect(await paintedPixels(page) > 2000, 'the orthographic view is blank');
            await checkLabels(page, 'orthographic');
            await page.evaluate(() => window.hostsimView.fold());
            const folded = await panelRects(page);
            expect(!folded.some((c) => c.text === 'lists' || c.text === 'details'), `folded, the panel shows ${folded.map((c) => c.text)}`);
        }, { width: 900, height: 600 });
    },

    // A plant 10 km from the top assembly's origin draws, with its parts told apart.
    async far() {
        const part = { name: 'BLOCK', type: 'part', box: { min: [-50, -50, 0], max: [50, 50, 100] }, features: [{ type: 'csys', name: 'CS0' }] };
        const at = (x, y) => ({ type: 'component', model: 'BLOCK', position: { origin: [1e7 + x, 1e7 + y, 0], x_axis: [1, 0, 0], y_axis: [0, 1, 0] } });
        const scene = writeScene('far', { current: 'SITE', models: [part, { name: 'SITE', type: 'assembly',
            features: [{ type: 'csys', name: 'CS0' }, at(0, 0), at(150.5, 0), at(0, 150.25), at(300, 300)] }] });
        const { page: file, saved } = runHostsim('far', scene, '/dev/null');
        await withPage(file, async (page) => {
            checkPositions(await drawnNow(page), saved);
            const painted = await paintedPixels(page);
            expect(painted > 20000, `the canvas painted ${painted} pixels`);
        });
    },

    // The section plane along x through the middle: the part beyond it leaves the screen, the
    // one before it stays; flipped, the other way round. Drawn as boxes, then as shapes.
    async section() {
        const box = { min: [-40, -40, 0], max: [40, 40, 80] };
        const part = (name) => ({ name, type: 'part', box, features: [{ type: 'csys', name: 'CS0' }] });
        const at = (model, x) => ({ type: 'component', model, position: { origin: [x, 0, 0], x_axis: [1, 0, 0], y_axis: [0, 1, 0] } });
        const models = [part('NEAR'), part('FAR'),
            { name: 'TOP', type: 'assembly', features: [{ type: 'csys', name: 'CS0' }, at('NEAR', -150), at('FAR', 150)] }];
        const block = cuboid(box.min, box.max);
        for (const [name, shaped] of [['section', false], ['section-shapes', true]]) {
            const scene = writeScene(name, { current: 'TOP', models: shaped ? withShapes(models, { NEAR: block, FAR: block }) : models });
            const { page: file, saved } = runHostsim(name, scene, '/dev/null');
            await withPage(file, async (page) => {
                checkPositions(await drawnNow(page), saved);
                const kinds = (await drawnModels(page)).map((m) => m.as);
                expect(kinds.length === 2 && kinds.every((k) => k === (shaped ? 'shape' : 'box')), `${name}: drawn as ${kinds}`);
                await page.evaluate(() => window.hostsimView.view('top'));
                const rect = (p) => page.evaluate((x) => window.hostsimView.screenRect(x), p);
                const [near, far] = [await rect('NEAR'), await rect('FAR')];
                await capture(page, 'whole');
                await page.click('#section-x');
                await capture(page, 'cut');
                await page.click('#section-flip');
                await capture(page, 'flipped');
                const area = (r) => r.w * r.h;
                const changed = async (a, b, r) => (await differIn(page, a, b, r)) / area(r);
                const [farCut, nearCut, farFlipped, nearFlipped] = [await changed('whole', 'cut', far), await changed('whole', 'cut', near),
                    await changed('whole', 'flipped', far), await changed('whole', 'flipped', near)];
                expect(farCut > 0.5 && nearCut === 0, `${name}: cut: ${farCut} of FAR's pixels changed, ${nearCut} of NEAR's`);
                expect(farFlipped === 0 && nearFlipped > 0.5, `${name}: flipped: ${farFlipped} of FAR's pixels changed, ${nearFlipped} of NEAR's`);
                await page.click('#section-x');
                await capture(page, 'uncut');
                expect(await differIn(page, 'whole', 'uncut', { x: 0, y: 0, w: 4000, h: 4000 }) === 0,
                    `${name}: the view without the cut is not as before`);
            });
        }
    },

    // Positions the page could not draw: hostsim stops at load with status 2 and the message,
    // before anything runs; no page is written.
    async undrawable() {
        const part = (name, box) => ({ name, type: 'part', ...(box ? { box } : {}), features: [{ type: 'csys', name: 'CS0' }] });
        const at = (model, x) => ({ type: 'component', model, position: { origin: [x, 0, 0], x_axis: [1, 0, 0], y_axis: [0, 1, 0] } });
        const top = (...components) => ({ name: 'TOP', type: 'assembly', features: [{ type: 'csys', name: 'CS0' }, ...components] });
        const table = [
            { name: 'float', path: 'P[2]', models: [part('P'), top(at('P', 0), at('P', 1e39))] },
            { name: 'box', path: 'HUGE', models: [part('P'), part('HUGE', { min: [0, 0, 0], max: [1e308, 1, 1] }), top(at('P', 0), at('HUGE', 5))] },
            { name: 'composed', path: 'SUB/P', models: [part('P'), { name: 'SUB', type: 'assembly',
                features: [{ type: 'csys', name: 'CS0' }, at('P', 6e11)] }, top(at('SUB', 6e11))] },
        ];
        const script = writeScript('undrawable', 'menubar tMenuBar demo\nmenu QUIT\n');
        for (const t of table) {
            const scene = writeScene(`undrawable-${t.name}`, { current: 'TOP', models: t.models });
            const page = path.join(workDir, `undrawable-${t.name}.html`);
            fs.rmSync(page, { force: true });
            const run = spawnSync(hostsim, ['--scene', scene, '--script', script, '--view', page], { encoding: 'utf8' });
            expect(run.status === 2, `${t.name}: status ${run.status}`);
            expect(run.stderr === `hostsim: ${t.path}: cannot be drawn (position beyond 1e12 mm or not finite)\n`,
                `${t.name}: ${JSON.stringify(run.stderr)}`);
            expect(run.stdout === '', `${t.name}: the session ran: ${run.stdout.slice(0, 200)}`);
            expect(!fs.existsSync(page), `${t.name}: a page was written`);
        }
        // Without --view the same scene plays.
        const scene = writeScene('undrawable-plays', { current: 'TOP', models: table[0].models });
        const run = spawnSync(hostsim, ['--scene', scene, '--script', script], { encoding: 'utf8' });
        expect(run.status === 0 && run.stdout.length > 0, `without --view: status ${run.status}, ${run.stderr}`);
    },

    // A component the session moves far (the layout part sits off the origin): the screenshot
    // is not blank and differs between the before and after states, and comes back; drawn as
    // boxes, and again with the motor and the brackets drawn from their shapes.
    async moved() {
        const dir = path.join(__dirname, 'moved');
        const given = JSON.parse(fs.readFileSync(path.join(dir, 'scene.json'), 'utf8'));
        const shaped = writeScene('moved-shapes', { ...given, models: withShapes(given.models,
            { MOTOR: octahedron(40), BRACKET: cuboid([-10, -20, 0], [10, 20, 30]) }) });
        for (const [name, scene, shapes] of [['moved', path.join(dir, 'scene.json'), 0], ['moved-shapes', shaped, 2]]) {
            const before = runHostsim(`${name}-before`, scene, '/dev/null').saved;
            const { page: file, saved } = runHostsim(name, scene, path.join(dir, 'script.txt'));
            await withPage(file, async (page) => {
                const drawnShapes = (await drawnModels(page)).filter((m) => m.as === 'shape').map((m) => m.name);
                expect(drawnShapes.length === shapes, `${name}: drawn as shapes: ${drawnShapes}`);
                await checkMoved(page, before, saved);
            });
        }
    },

    // Models drawn from their shapes: each occurrence with the triangles of its model's mesh, at
    // the position composed from the saved scene; a model without one as a box; a mesh past
    // 65,536 vertices (32-bit indices). Seen from above, the double pyramid covers half of its
    // box and the cube all of it; a click on either selects it.
    async shapes() {
        const meshes = { OCTA: octahedron(80), CUBE: cuboid([-60, -60, 0], [60, 60, 120]), WIDE: strip(32768, 100) };
        const part = (name, box) => ({ name, type: 'part', ...(box ? { box } : {}), features: [{ type: 'csys', name: 'CS0' }] });
        const at = (model, x, y, turned = false, status) => ({ type: 'component', model, ...(status ? { status } : {}),
            position: { origin: [x, y, 0], x_axis: turned ? [0, 1, 0] : [1, 0, 0], y_axis: turned ? [0, 0, 1] : [0, 1, 0] } });
        const scene = writeScene('shapes', { current: 'TOP', models: withShapes([part('OCTA'), part('CUBE'), part('WIDE'),
            part('PLAIN', { min: [-20, -20, 0], max: [20, 20, 40] }), part('BARE'),
            { name: 'SUB', type: 'assembly', features: [{ type: 'csys', name: 'CS0' }, at('OCTA', 0, 0), at('CUBE', 100, 0, true)] },
            { name: 'TOP', type: 'assembly', features: [{ type: 'csys', name: 'CS0' }, at('OCTA', 0, 0), at('CUBE', 250, 0),
                at('OCTA', 0, 300, true), at('CUBE', 250, 300, false, 'suppressed'), at('WIDE', 0, -300), at('PLAIN', 450, 0),
                at('BARE', 400, 300), at('SUB', -400, 0, true)] }], meshes) });
        const { page: file, saved } = runHostsim('shapes', scene, '/dev/null');
        await withPage(file, async (page) => {
            checkPositions(await drawnNow(page), saved);
            const triangles = (name) => (meshes[name] ? meshes[name].triangles.length : 12);
            const expected = [['OCTA', 'shape', 3], ['CUBE', 'shape', 3], ['WIDE', 'shape', 1], ['PLAIN', 'box', 1], ['BARE', 'box', 1]];
            const drawn = await drawnModels(page);
            for (const [name, as, occurrences] of expected) {
                const m = drawn.find((d) => d.name === name) || {};
                expect(m.as === as && m.triangles === triangles(name) && m.occurrences === occurrences,
                    `${name}: drawn ${JSON.stringify(m)}; expected as ${as}, ${triangles(name)} triangles, ${occurrences} times`);
            }
            expect(drawn.length === expected.length, `models drawn: ${drawn.map((m) => m.name)}`);
            const total = expected.reduce((sum, [name, , n]) => sum + triangles(name) * n, 0);
            const all = await page.evaluate(() => window.hostsimView.triangles());
            expect(all === total, `${all} triangles drawn, ${total} in the meshes and boxes`);

            await page.evaluate(() => {
                window.hostsimView.project(true);
                window.hostsimView.view('top');
            });
            const rect = (p) => page.evaluate((x) => window.hostsimView.screenRect(x), p);
            await capture(page, 'all');
            for (const [name, low, high] of [['OCTA', 0.4, 0.6], ['CUBE', 0.9, 1.1]]) {
                const r = await rect(name);
                await treeButton(page, name, 'hide');
                await capture(page, 'without');
                await treeButton(page, name, 'show');
                const covered = (await differIn(page, 'all', 'without', r)) / (r.w * r.h);
                expect(covered >= low && covered <= high && r.w > 60, `${name} covers ${covered} of its box from above (${r.w} px wide)`);
                await page.mouse.click(r.x + r.w / 2, r.y + r.h / 2);
                const details = await page.$eval('#detail-body', (e) => e.textContent);
                expect(details.startsWith(name), `a click on ${name} shows: ${details.slice(0, 60)}`);
            }
            const hidden = await page.evaluate(() => window.hostsimView.triangles());
            expect(hidden === total, `${hidden} triangles drawn after hiding and showing again, ${total} before`);
        });
    },

    // Meshes of many triangles round one vertex: a flat disc and a cone's side of 60,000 each
    // (2 to 4 s to open on a quiet machine when the shading and the outline take each triangle
    // a few times; about 3 minutes each when they compare every two triangles that share a
    // vertex), and a sub-assembly whose own disc is never drawn (its contents are), left
    // undecoded. The page opens within OPEN_BOUND and draws every triangle of the two.
    async fans() {
        const OPEN_BOUND = 60000;   // ms: a busy 2-core machine, many times the linear figure
        const meshes = { DISC: fan(60000, 100), CONE: fan(60000, 100, 80), SUB: fan(60000, 300) };
        const part = (name) => ({ name, type: 'part', features: [{ type: 'csys', name: 'CS0' }] });
        const at = (model, x) => ({ type: 'component', model,
            position: { origin: [x, 0, 0], x_axis: [1, 0, 0], y_axis: [0, 1, 0] } });
        const scene = writeScene('fans', { current: 'TOP', models: withShapes([part('DISC'), part('CONE'),
            { name: 'SUB', type: 'assembly', features: [{ type: 'csys', name: 'CS0' }, at('DISC', 0)] },
            { name: 'TOP', type: 'assembly', features: [{ type: 'csys', name: 'CS0' }, at('DISC', 0), at('CONE', 250),
                at('SUB', -400)] }], meshes) });
        const { page: file, saved } = runHostsim('fans', scene, '/dev/null');
        await withPage(file, async (page, { seconds }) => {
            expect(seconds * 1000 < OPEN_BOUND, `the page opened in ${seconds} s`);
            checkPositions(await drawnNow(page), saved);
            const drawn = await drawnModels(page);
            const summary = drawn.map((m) => `${m.name} ${m.as} ${m.triangles} x${m.occurrences}`).sort().join(', ');
            expect(summary === 'CONE shape 60000 x1, DISC shape 60000 x2', `drawn: ${summary}`);
            const decoded = (await page.evaluate(() => window.hostsimView.decoded())).sort().join(' ');
            expect(decoded === 'CONE DISC', `shapes decoded: ${decoded}`);
        }, { timeout: OPEN_BOUND });
    },

    // The STEP example imported with its shapes: every model that has one drawn from it, the
    // positions as composed; its screenshot differs from the same scene drawn with boxes only.
    async step_shapes() {
        fs.mkdirSync(workDir, { recursive: true });
        const imported = path.join(workDir, 'as1.json');
        const run = spawnSync(hostsimImport, [path.join(sourceDir, 'tests/data/step/as1.stp'), '-o', imported], { encoding: 'utf8' });
        expect(run.status === 0, `hostsim-import: status ${run.status}, ${run.stderr}`);
        const scene = JSON.parse(fs.readFileSync(imported, 'utf8'));
        const boxesOnly = writeScene('as1-boxes', { ...scene, models: scene.models.map(({ shape, ...m }) => m) });
        const script = path.join(sourceDir, 'examples/step_assembly/script.txt');
        const shots = [];
        for (const [name, file] of [['shapes', imported], ['boxes', boxesOnly]]) {
            const { page, saved } = runHostsim(`as1-${name}`, file, script);
            await withPage(page, async (tab) => {
                checkPositions(await drawnNow(tab), saved, { what: name });
                const drawn = await drawnModels(tab);
                const given = modelsByName(saved);
                for (const m of drawn) {
                    const shape = given.get(m.name).shape;
                    expect(m.as === (shape ? 'shape' : 'box') && m.triangles === (shape ? shape.triangles : 12),
                        `${name}: ${m.name} drawn ${JSON.stringify(m)}, its shape has ${shape ? shape.triangles : 'no'} triangles`);
                }
                expect(drawn.filter((m) => m.as === 'shape').length === (name === 'shapes' ? 5 : 0),
                    `${name}: ${drawn.filter((m) => m.as === 'shape').length} models drawn from shapes`);
                shots.push({ tab, png: await shot(tab) });
                if (shots.length === 2) {
                    const differ = await differingPixels(tab, shots[0].png, shots[1].png);
                    expect(differ > 2000, `the example with shapes and with boxes differs in ${differ} pixels`);
                }
            });
        }
    },

    // The parts in the file's colours, read from the pixels: AS1's and S1's parts, each shown
    // alone and framed, and the faces of a generated file (step_gen colours 4) seen from above
    // and from the front, in the colours the file gives them; by model, in their models' own
    // and none of the file's; a part without colours in its model's own either way.
    async colours() {
        fs.mkdirSync(workDir, { recursive: true });
        const imported = (name, step) => {
            const scene = path.join(workDir, `${name}.json`);
            const run = spawnSync(hostsimImport, [step, '-o', scene], { encoding: 'utf8' });
            expect(run.status === 0, `hostsim-import ${name}: status ${run.status}, ${run.stderr}`);
            return scene;
        };
        const generated = path.join(workDir, 'colours.stp');
        fs.writeFileSync(generated, spawnSync(path.join(path.dirname(hostsimImport), '../tests/import/step_gen'),
            ['colours', '4'], { encoding: 'utf8' }).stdout);
        const inFile = (name) => ({ name, view: 'iso' });   // its model's colour from the file
        const files = [
            { name: 'AS1', step: path.join(sourceDir, 'tests/data/step/as1.stp'), parts: 5 },
            { name: 'S1', step: path.join(sourceDir, 'tests/data/step/s1/s1-tu-203.stp'), parts: 8 },
            { name: 'generated', step: generated, parts: 4, table: [
                { name: 'PART0', view: 'top', file: 0x28c85a }, { name: 'PART1', view: 'top', file: 0x5aaa82 },
                { name: 'PART2', view: 'top', file: 0xffff00 }, { name: 'PART2', view: 'front', file: 0xff00ff },
                { name: 'PART3', view: 'top', file: null }] },
        ];
        for (const f of files) {
            const { page: file } = runHostsim(`colours-${f.name}`, imported(f.name, f.step), '/dev/null');
            await withPage(file, async (page) => {
                const data = await sceneData(page);
                const drawn = new Map((await drawnModels(page)).map((m) => [m.name, m]));
                const occurrences = await occurrencesOf(page);
                const table = f.table || data.models.filter((m) => m.colours?.model).map((m) => inFile(m.name));
                expect(new Set(table.map((t) => t.name)).size === f.parts, `${f.name}: ${table.length} parts looked at`);
                for (const t of table) {
                    const model = data.models.find((m) => m.name === t.name);
                    const fileColour = t.file !== undefined ? t.file : parseInt(model.colours.model.slice(1), 16);
                    const own = parseInt(drawn.get(t.name).colour.slice(1), 16);
                    const where = occurrences.find((o) => data.models[o.model].name === t.name).path;
                    await page.evaluate((p, v) => {
                        window.hostsimView.isolate(p);
                        window.hostsimView.view(v);
                    }, where, t.view);
                    const counts = {};
                    for (const by of ['file', 'model']) {
                        await page.evaluate((b) => window.hostsimView.colourBy(b), by);
                        await capture(page, by);
                        const r = await page.evaluate((p) => window.hostsimView.screenRect(p), where);
                        counts[by] = await shadedLike(page, by, r, [fileColour ?? own, own]);
                    }
                    const what = `${f.name}: ${where} from ${t.view}`;
                    if (fileColour === null) {
                        expect(counts.file[1] > 500 && counts.model[1] > 500,
                            `${what}: no colour in the file, drawn in its own ${counts.file[1]} and ${counts.model[1]} pixels`);
                        continue;
                    }
                    expect(counts.file[0] > 500, `${what}: ${counts.file[0]} pixels of the file's #${fileColour.toString(16)}`);
                    expect(counts.file[1] < counts.file[0] / 20, `${what}: ${counts.file[1]} pixels of its model's own colour among the file's`);
                    expect(counts.model[1] > 500 && counts.model[0] < counts.file[0] / 20,
                        `${what}: by model, ${counts.model[1]} pixels of its own colour, ${counts.model[0]} of the file's`);
                }
                await page.evaluate(() => window.hostsimView.showAll());
                const details = await page.evaluate((p) => {
                    window.hostsimView.select(p);
                    return document.getElementById('detail-body').textContent;
                }, occurrences.find((o) => data.models[o.model].colours?.model).path);
                expect(/colour#[0-9a-f]{6}/.test(details), `${f.name}: the details say ${details}`);
                // the switch: C swaps, and the tool bar shows which
                await page.evaluate(() => window.hostsimView.colourBy('file'));
                await page.keyboard.press('c');
                const on = await page.$eval('#colours', (b) => b.classList.contains('on'));
                expect(!on, `${f.name}: C did not swap to colours by model`);
            });
        }
    },

    // The scene as it is: nothing changed, nothing created, every occurrence where it was loaded.
    async as_is() {
        const { page: file, saved } = runHostsim('as_is', path.join(sourceDir, 'examples/placement/scene.json'), '/dev/null');
        await withPage(file, async (page) => {
            checkPositions(await drawnNow(page), saved);
            const data = await sceneData(page);
            expect(!(await occurrencesOf(page)).some((o) => o.change), 'a change shown in an untouched scene');
            expect(!data.models.some((m) => m.csys.some((c) => c.created)), 'a csys shown created');
            const summary = await page.$eval('#summary', (e) => e.textContent);
            expect(summary.includes('nothing changed'), `summary: ${summary}`);
        });
    },

    // A scene with the models' bounding boxes (the imported STEP example): each drawn model carries
    // the box the scene gives it, and the positions compose as everywhere else.
    async boxes() {
        const { page: file, saved } = runHostsim('boxes', path.join(sourceDir, 'examples/step_assembly/scene.json'), '/dev/null');
        await withPage(file, async (page) => {
            checkPositions(await drawnNow(page), saved);
            const data = await sceneData(page);
            const given = modelsByName(saved);
            expect(data.models.filter((m) => m.box).length >= 5, 'fewer than five models drawn with a box');
            for (const m of data.models) {
                const box = given.get(m.name).box;
                expect(JSON.stringify(m.box) === JSON.stringify(box),
                    `${m.name}: drawn box ${JSON.stringify(m.box)}, scene box ${JSON.stringify(box)}`);
            }
        });
    },

    // Counts of a thousand and more read as English writes them (1,200), in the summary, on the
    // tree's tab and under the tree ("N more below"), each against node's own toLocaleString.
    async counts() {
        const n = 1200;
        const components = Array.from({ length: n }, (_, k) => ({ type: 'component', model: 'P',
            position: { origin: [k % 40 * 10, Math.floor(k / 40) * 10, 0], x_axis: [1, 0, 0], y_axis: [0, 1, 0] } }));
        const scene = writeScene('counts', { current: 'TOP', models: [
            { name: 'P', type: 'part', features: [{ type: 'csys', name: 'CS0' }] },
            { name: 'TOP', type: 'assembly', features: [{ type: 'csys', name: 'CS0' }, ...components] }] });
        const { page: file } = runHostsim('counts', scene, '/dev/null');
        await withPage(file, async (page) => {
            const text = (id) => page.$eval(`#${id}`, (e) => e.textContent);
            const english = n.toLocaleString('en');
            expect(await text('n-tree') === english, `the tree's tab says ${await text('n-tree')}, not ${english}`);
            const summary = await text('summary');
            expect(summary.includes(`${english} components drawn`), `summary: ${summary}`);
            await page.click('#tab-tree');
            const more = await text('tree-more');
            const below = Number(more.replace(/,/g, '').split(' ')[0]);
            expect(below >= 1000 && below < n && more === `${below.toLocaleString('en')} more below: scroll`,
                `under the tree: "${more}"`);
        });
    },

    // Sub-assemblies sharing one model 30 levels deep (2^31 occurrences): drawn within the bounds,
    // the rest counted on the sub-assembly where expansion stopped.
    async deep() {
        const levels = 30;
        const models = [{ name: 'LEAF', type: 'part', features: [{ type: 'csys', name: 'CS0' }] }];
        for (let k = levels - 1; k >= 0; --k) {
            const inner = k === levels - 1 ? 'LEAF' : `L${k + 1}`;
            models.push({ name: `L${k}`, type: 'assembly', features: [
                { type: 'csys', name: 'CS0' },
                { type: 'component', model: inner, position: { origin: [10, 0, 0], x_axis: [0, 1, 0], y_axis: [-1, 0, 0] } },
                { type: 'component', model: inner, position: { origin: [0, 5, 1], x_axis: [1, 0, 0], y_axis: [0, 1, 0] } }] });
        }
        models.push({ name: 'TOP', type: 'assembly', features: [{ type: 'csys', name: 'CS0' },
            { type: 'component', model: 'L0', position: { origin: [0, 0, 0], x_axis: [1, 0, 0], y_axis: [0, 1, 0] } }] });
        const scene = writeScene('deep', { current: 'TOP', models });
        const { page: file, saved } = runHostsim('deep', scene, '/dev/null');
        await withPage(file, async (page) => {
            const drawn = await drawnNow(page);
            checkPositions(drawn, saved, { complete: false });
            const data = await sceneData(page);
            // Occurrences inside L_k: 2 + 2 * inside(L_{k+1}); inside LEAF: none.
            const inside = (name) => (name === 'LEAF' ? 0 : 2 + 2 * inside(name === `L${levels - 1}` ? 'LEAF' : `L${+name.slice(1) + 1}`));
            const total = 1 + inside('L0');
            const occurrences = await occurrencesOf(page);
            const hidden = occurrences.reduce((sum, o) => sum + (o.hidden || 0), 0);
            const leftOut = data.left_out || 0;
            expect(drawn.length + hidden + leftOut === total,
                `drawn ${drawn.length} + counted ${hidden} + left out ${leftOut} != ${total}`);
            expect(drawn.length <= data.bounds.count, `${drawn.length} occurrences drawn, past the bound ${data.bounds.count}`);
            expect(hidden > 0, 'no sub-assembly counted');
            expect(occurrences.length === drawn.length && occurrences.every((o) => o.depth <= data.bounds.depth),
                'drawn past the depth bound');
            for (const o of occurrences.filter((x) => x.hidden)) {
                const model = data.models[o.model].name;
                expect(o.hidden === inside(model), `${o.path}: ${o.hidden} counted inside ${model}, ${inside(model)} there`);
            }
        });
    },

    // Names the page must not take for markup (a model name cannot hold "/", a csys name can),
    // duplicated models and a suppressed sub-assembly.
    async names() {
        const part = (name, csys = 'CS0') => ({ name, type: 'part', features: [{ type: 'csys', name: csys }] });
        const at = (x) => ({ origin: [x, 0, 0], x_axis: [1, 0, 0], y_axis: [0, 1, 0] });
        const scene = writeScene('names', { current: 'TOP', models: [
            part('A<!--<SCRIPT><B>&C', '</SCRIPT>'), part('B&AMP;"Q"'), part('\u90e8\u54c1'),
            { name: 'SUB', type: 'assembly', features: [{ type: 'csys', name: 'CS0' },
                { type: 'component', model: 'B&AMP;"Q"', position: at(5) },
                { type: 'component', model: 'B&AMP;"Q"', position: at(7) }] },
            { name: 'TOP', type: 'assembly', features: [{ type: 'csys', name: 'CS0' },
                { type: 'component', model: 'A<!--<SCRIPT><B>&C', position: at(0) },
                { type: 'component', model: 'SUB', position: at(20) },
                { type: 'component', model: 'SUB', status: 'suppressed', position: at(40) },
                { type: 'component', model: 'SUB', position: at(60) },
                { type: 'component', model: '\u90e8\u54c1', position: at(80) }] }] });
        const { page: file, saved } = runHostsim('names', scene, '/dev/null');
        await withPage(file, async (page) => {
            checkPositions(await drawnNow(page), saved);
            const paths = (await drawnNow(page)).map((d) => d.path);
            expect(paths.includes('SUB[2]/B&AMP;"Q"[2]') && paths.includes('#4') && paths.includes('\u90e8\u54c1'),
                `paths: ${paths.join(' ')}`);
        });
    },
};

(async () => {
    if (!cases[caseName])
        throw new Error(`no case ${caseName}; cases: ${Object.keys(cases).join(' ')}`);
    await cases[caseName]();
    if (failures.length) {
        console.error(`${caseName}: ${failures.length} failure(s)\n  ${failures.join('\n  ')}`);
        process.exit(1);
    }
    console.log(`${caseName}: ok`);
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
