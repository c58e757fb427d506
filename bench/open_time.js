// node open_time.js HOSTSIM SCENE_GEN WORK_DIR [N] [RUNS]: how long the page of a plant of N
// components (scene_gen N 1; 100,000 unless given) takes to open in headless Chromium, from
// the start of loading to the first frame on the screen, with where the time goes; apart from
// it, the page's own script (from the data read to the scene built), and the page's bytes a
// component. The best of RUNS (1 unless given) opens for each, each in a fresh browser. A
// measurement, not a test.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { launch, open } = require('../tools/browser.js');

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

// One open of the page in a fresh browser: the page's own marks (ms from the start of loading)
// and the time its first frame reached the screen.
async function openOnce(file) {
    const browser = await launch();
    try {
        const blank = await browser.newPage();   // the browser's own start, not counted
        await blank.close();
        const cpuBefore = cpuSeconds(browser.process().pid);
        const loadBefore = load();
        const { page: tab, problems } = await open(browser, file);
        const cpu = cpuSeconds(browser.process().pid) - cpuBefore;
        const [marks, instances, onScreen, received] = await tab.evaluate(() => [window.hostsimView.timings,
            window.hostsimView.instances, performance.now(), performance.getEntriesByType('navigation')[0].responseEnd]);
        return { marks, instances, onScreen, received, cpu, problems, load: `${loadBefore}-${load()}` };
    } finally {
        await browser.close();
    }
}

(async () => {
    const [hostsim, sceneGen, workDir, count = '100000', runs = '1'] = process.argv.slice(2);
    if (!workDir) {
        console.error('usage: node open_time.js HOSTSIM SCENE_GEN WORK_DIR [N] [RUNS]');
        process.exit(2);
    }
    fs.mkdirSync(workDir, { recursive: true });
    const scene = path.join(workDir, `plant-${count}.json`);
    const generated = spawnSync(sceneGen, [count, '1'], { maxBuffer: 1 << 30 });
    if (generated.status !== 0)
        throw new Error(`scene_gen: ${generated.stderr}`);
    fs.writeFileSync(scene, generated.stdout);

    const file = path.join(workDir, `view-${count}.html`);
    const started = Date.now();
    const run = spawnSync(hostsim, ['--scene', scene, '--script', '/dev/null', '--view', file], { encoding: 'utf8' });
    if (run.status !== 0)
        throw new Error(run.stderr);
    console.log(`${count} components: hostsim loaded the scene and wrote the page ` +
        `(${(fs.statSync(file).size / 1e6).toFixed(1)} MB) in ${seconds(Date.now() - started)} s`);

    let best = null, bestScript = Infinity;
    for (let i = 0; i < Number(runs); ++i) {
        const r = await openOnce(file);
        if (r.problems.length)
            throw new Error(`the page reported: ${r.problems.join('; ')}`);
        const m = r.marks;
        console.log(`open ${i + 1}: drawn at ${seconds(m.rendered)} s, on the screen at ${seconds(r.onScreen)} s ` +
            `(${r.instances} instances; ${r.cpu.toFixed(1)} s CPU over all of Chromium; load average ${r.load} on ` +
            `${os.cpus().length} cores)\n` +
            `  file read ${seconds(r.received)}, page to its script ${seconds(m.started)}, data parsed ` +
            `${seconds(m.parsed - m.started)}, WebGL context ${seconds(m.context - m.parsed)}, scene built ` +
            `${seconds(m.built - m.context)}, first render ${seconds(m.rendered - m.built)}, ` +
            `frame rasterised and shown ${seconds(r.onScreen - m.rendered)}`);
        if (!best || r.onScreen < best.onScreen)
            best = r;
        bestScript = Math.min(bestScript, m.built - m.parsed);
    }
    console.log(`best: on the screen at ${seconds(best.onScreen)} s (load average ${best.load}); the page's ` +
        `script ${seconds(bestScript)} s; ${Math.round(fs.statSync(file).size / Number(count))} bytes a component`);
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
