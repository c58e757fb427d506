// The 3D page in a real browser: node view_test.js CASE HOSTSIM SOURCE_DIR WORK_DIR
//
// Each case runs hostsim --view (and --save), opens the page in headless Chromium offline and
// checks it against positions composed here from the saved scene, from the top assembly down,
// independently of the page and of hostsim's own walk.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { launch, open } = require('../../tools/browser.js');

const [caseName, hostsim, sourceDir, workDir] = process.argv.slice(2);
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

async function withPage(file, body) {
    const browser = await launch();
    try {
        const opened = await open(browser, file);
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

// ---- the cases ----------------------------------------------------------------------------------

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
        });
    },

    // A component the session moves far (the layout part sits off the origin): the screenshot
    // is not blank and differs between the before and after states, and comes back.
    async moved() {
        const dir = path.join(__dirname, 'moved');
        const before = runHostsim('moved-before', path.join(dir, 'scene.json'), '/dev/null').saved;
        const { page: file, saved } = runHostsim('moved', path.join(dir, 'scene.json'), path.join(dir, 'script.txt'));
        await withPage(file, async (page) => {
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
        });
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

    // Names the page must not take for markup, duplicated models and a suppressed sub-assembly.
    async names() {
        const part = (name) => ({ name, type: 'part', features: [{ type: 'csys', name: 'CS0' }] });
        const at = (x) => ({ origin: [x, 0, 0], x_axis: [1, 0, 0], y_axis: [0, 1, 0] });
        const scene = writeScene('names', { current: 'TOP', models: [
            part('A</SCRIPT><B>&C'), part('B&AMP;"Q"'), part('\u90e8\u54c1'),
            { name: 'SUB', type: 'assembly', features: [{ type: 'csys', name: 'CS0' },
                { type: 'component', model: 'B&AMP;"Q"', position: at(5) },
                { type: 'component', model: 'B&AMP;"Q"', position: at(7) }] },
            { name: 'TOP', type: 'assembly', features: [{ type: 'csys', name: 'CS0' },
                { type: 'component', model: 'A</SCRIPT><B>&C', position: at(0) },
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
