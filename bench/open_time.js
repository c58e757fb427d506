// node open_time.js HOSTSIM SCENE_GEN HOSTSIM_IMPORT STEP_DATA WORK_DIR [RUNS]: how long the 3D
// page takes to open in headless Chromium (WebGL in software), on four scenes:
//   plant     scene_gen 100000 1: 100,000 packaged components drawn as boxes;
//   AS1, S1   hostsim-import of STEP_DATA/as1.stp and STEP_DATA/s1/s1-tu-203.stp, with shapes;
//   shapes    scene_gen 10000 1 with a shape written here into each of its 100 part models (rings
//             of 256 to 1,088 triangles): 10,000 occurrences of 100 distinct shapes.
// For each: the page's own script (from the data read to the scene built) and the time to the
// first frame on the screen (from the start of loading), each the best of RUNS opens (3 unless
// given), each open in a fresh browser once its start has settled; where the time of the fastest open went; the scene
// data's bytes per component and the shapes' bytes per triangle. The figures stand beside the
// goals (the plant's idle-machine figures kept within 1.5x, first frames under 2 s and 5 s) as
// ratios. A measurement, not a test.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { launch, open } = require('../tools/browser.js');
const { encodeShape, ring } = require('../tools/shapes.js');

// CPU seconds used so far by a process and every process under it (Linux /proc).
function cpuSeconds(root) {
    const stats = [];
    for (const entry of fs.readdirSync('/proc'))
        if (/^\d+$/.test(entry)) {
            try {
                const text = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
                const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
                stats.push({ pid: +entry, ppid: +fields[1], ticks: +fields[11] + +fields[12] + +fields[13] + +fields[14] });
            } catch (e) { /* gone meanwhile */ }
        }
    const tree = new Set([root]);
    for (let grew = true; grew;) {
        grew = false;
        for (const s of stats)
            if (!tree.has(s.pid) && tree.has(s.ppid))
                grew = tree.add(s.pid);
    }
    return stats.filter((s) => tree.has(s.pid)).reduce((sum, s) => sum + s.ticks, 0) / 100;
}

const load = () => os.loadavg()[0].toFixed(1);
const seconds = (ms) => (ms / 1000).toFixed(2);

function run(command, args) {
    const done = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
    if (done.status !== 0)
        throw new Error(`${path.basename(command)} ${args.join(' ')}: status ${done.status}\n${done.stderr}`);
    return done.stdout;
}

// scene_gen's plant of n components, written to file; `shaped` gives its part models shapes.
function plant(sceneGen, n, file, shaped) {
    const scene = JSON.parse(run(sceneGen, [String(n), '1']));
    if (shaped)
        scene.models.filter((m) => /^P\d+$/.test(m.name)).forEach((m, k) => {
            const mesh = ring(200 + 4 * k, 40 + k % 7 * 10, 16 + 2 * (k % 10), 8 + 2 * (k % 5));
            Object.assign(m, encodeShape(mesh.points, mesh.triangles));
        });
    fs.writeFileSync(file, JSON.stringify(scene));
}

// Until the browser's processes have settled after its start: for a second or two they load
// pages of their own (its pop-ups' web UI), which would share the two cores with the open.
// Waits until a quarter of a second passes with under 0.02 s of their processor time, 10 s at
// most; the milliseconds waited.
async function settled(browser) {
    const started = Date.now();
    for (let before = cpuSeconds(browser.process().pid); Date.now() - started < 10000;) {
        await new Promise((done) => setTimeout(done, 250));
        const now = cpuSeconds(browser.process().pid);
        if (now - before <= 0.02)
            break;
        before = now;
    }
    return Date.now() - started;
}

// One open of the page in a fresh browser: the page's marks (ms from the start of loading),
// what it drew, and when its first frame reached the screen.
async function openOnce(file) {
    const browser = await launch();
    try {
        const blank = await browser.newPage();   // the browser's own start, not counted
        await blank.close();
        await settled(browser);
        const cpuBefore = cpuSeconds(browser.process().pid);
        const loadBefore = load();
        const { page: tab, problems } = await open(browser, file);
        const cpu = cpuSeconds(browser.process().pid) - cpuBefore;
        const [marks, instances, triangles, onScreen, received] = await tab.evaluate(() => [window.hostsimView.timings,
            window.hostsimView.instances, window.hostsimView.triangles(), performance.now(),
            performance.getEntriesByType('navigation')[0].responseEnd]);
        return { marks, instances, triangles, onScreen, received, cpu, problems, load: `${loadBefore}-${load()}` };
    } finally {
        await browser.close();
    }
}

// The page's size; its scene data's bytes per component, and the bytes of the shapes it
// carries per triangle they hold (the script, 0.6 MB whatever the scene, apart).
function sizes(file, components) {
    const html = fs.readFileSync(file, 'utf8');
    const text = html.match(/<script type="application\/json" id="scene-data">([\s\S]*?)<\/script>/)[1];
    const shapes = JSON.parse(text).models.filter((m) => m.shape);
    const triangles = shapes.reduce((sum, m) => sum + m.shape.triangles, 0);
    const shapeBytes = shapes.reduce((sum, m) => sum + JSON.stringify(m.shape).length, 0);
    return { bytes: Buffer.byteLength(html), perComponent: Buffer.byteLength(text) / components, shapes: shapes.length,
        triangles, perTriangle: triangles ? shapeBytes / triangles : NaN };
}

async function measure(c, hostsim, workDir, runs) {
    const file = path.join(workDir, `${c.name}.html`);
    const started = Date.now();
    run(hostsim, ['--scene', c.scene, '--script', '/dev/null', '--view', file]);
    const written = Date.now() - started;
    let best = null, bestScript = Infinity;
    for (let i = 0; i < runs; ++i) {
        const r = await openOnce(file);
        if (r.problems.length)
            throw new Error(`${c.name}: the page reported: ${r.problems.join('; ')}`);
        if (!best || r.onScreen < best.onScreen)
            best = r;
        bestScript = Math.min(bestScript, r.marks.built - r.marks.parsed);
    }
    const m = best.marks;
    const size = sizes(file, best.instances);
    console.log(`${c.name}: page ${(size.bytes / 1e6).toFixed(1)} MB written by hostsim in ${seconds(written)} s; ` +
        `${best.instances} instances, ${best.triangles} triangles drawn, ${size.shapes} models with shapes of ` +
        `${size.triangles} triangles; ` +
        `fastest open: ${best.cpu.toFixed(1)} s CPU over all of Chromium, load average ${best.load} on ` +
        `${os.cpus().length} cores\n  file read ${seconds(best.received)}, page to its script ${seconds(m.started)}, ` +
        `data parsed ${seconds(m.parsed - m.started)}, drawing made ${seconds(m.drawing - m.parsed)}, WebGL context ` +
        `${seconds(m.context - m.drawing)}, panel and the rest ${seconds(m.built - m.context)}, first render ` +
        `${seconds(m.rendered - m.built)}, frame rasterised and shown ${seconds(best.onScreen - m.rendered)}`);
    return { ...c, script: bestScript, frame: best.onScreen, size };
}

(async () => {
    const [hostsim, sceneGen, hostsimImport, stepData, workDir, runs = '3'] = process.argv.slice(2);
    if (!workDir) {
        console.error('usage: node open_time.js HOSTSIM SCENE_GEN HOSTSIM_IMPORT STEP_DATA WORK_DIR [RUNS]');
        process.exit(2);
    }
    fs.mkdirSync(workDir, { recursive: true });
    const at = (name) => path.join(workDir, name);
    plant(sceneGen, 100000, at('plant.json'), false);
    plant(sceneGen, 10000, at('shapes.json'), true);
    run(hostsimImport, [path.join(stepData, 'as1.stp'), '-o', at('as1.json')]);
    run(hostsimImport, [path.join(stepData, 's1', 's1-tu-203.stp'), '-o', at('s1.json')]);
    // Goals in seconds: the plant's figures on an idle machine (0.4 s of script, 3.8 s to the
    // first frame) kept within 1.5x; the others' first frames.
    const cases = [
        { name: 'plant', scene: at('plant.json'), goal: { script: 1.5 * 0.4, frame: 1.5 * 3.8 } },
        { name: 'AS1', scene: at('as1.json'), goal: { frame: 2 } },
        { name: 'S1', scene: at('s1.json'), goal: { frame: 2 } },
        { name: 'shapes', scene: at('shapes.json'), goal: { frame: 5 } },
    ];
    const results = [];
    for (const c of cases)
        results.push(await measure(c, hostsim, workDir, Number(runs)));

    const ratio = (figure, goal) => (goal ? `${(figure / goal).toFixed(2)}x of ${goal.toFixed(2)} s` : '');
    console.log(`\nbest of ${runs} | script s | first frame s | script / goal | frame / goal | data bytes a component | shape bytes a triangle`);
    for (const r of results)
        console.log(`${r.name} | ${seconds(r.script)} | ${seconds(r.frame)} | ${ratio(r.script / 1000, r.goal.script)} | ` +
            `${ratio(r.frame / 1000, r.goal.frame)} | ${Math.round(r.size.perComponent)} | ` +
            `${Number.isNaN(r.size.perTriangle) ? 'no shapes' : r.size.perTriangle.toFixed(1)}`);
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
