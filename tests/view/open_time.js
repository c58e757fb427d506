// node open_time.js HOSTSIM WORK_DIR [N]: how long a scene of N components (100,000 unless
// given) takes from hostsim to a drawn page in headless Chromium. A measurement, not a test.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { launch, open } = require('./browser.js');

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

(async () => {
    const [hostsim, workDir, count = '100000'] = process.argv.slice(2);
    const n = Number(count);
    fs.mkdirSync(workDir, { recursive: true });
    // A grid of packaged parts of ten models, turned about z in steps, and a layout part.
    const side = Math.ceil(Math.cbrt(n));
    const features = [{ type: 'csys', name: 'ASM_DEF_CSYS' }, { type: 'component', model: 'LAYOUT' }];
    for (let i = 0; i < n; ++i) {
        const a = (i % 12) * Math.PI / 6;
        features.push({ type: 'component', model: `PART${i % 10}`, position: {
            origin: [(i % side) * 50, (Math.floor(i / side) % side) * 50, Math.floor(i / side / side) * 50],
            x_axis: [Math.cos(a), Math.sin(a), 0], y_axis: [-Math.sin(a), Math.cos(a), 0] } });
    }
    const models = [{ name: 'LAYOUT', type: 'part', features: [{ type: 'csys', name: 'CS0' }] }];
    for (let k = 0; k < 10; ++k)
        models.push({ name: `PART${k}`, type: 'part', features: [{ type: 'csys', name: 'CS0' }] });
    models.push({ name: 'BIG', type: 'assembly', features });
    const scene = path.join(workDir, `scene-${n}.json`);
    fs.writeFileSync(scene, JSON.stringify({ current: 'BIG', models }));

    const page = path.join(workDir, `view-${n}.html`);
    let started = Date.now();
    const run = spawnSync(hostsim, ['--scene', scene, '--script', '/dev/null', '--view', page], { encoding: 'utf8' });
    if (run.status !== 0)
        throw new Error(run.stderr);
    const written = (Date.now() - started) / 1000;
    const browser = await launch();
    try {
        const pid = browser.process().pid;
        const blank = await browser.newPage();
        await blank.close();
        const cpuBefore = cpuSeconds(pid);
        started = Date.now();
        const { page: tab, problems } = await open(browser, page);
        const opened = (Date.now() - started) / 1000;
        const cpu = cpuSeconds(pid) - cpuBefore;
        const drawn = await tab.evaluate(() => [window.hostsimView.instances, window.hostsimView.timings]);
        console.log(`${n} components: hostsim wrote ${(fs.statSync(page).size / 1e6).toFixed(1)} MB in ${written} s; ` +
            `the page opened and drew ${drawn[0]} instances in ${opened} s, using ${cpu.toFixed(1)} s of CPU ` +
            `(in the page, ms: ${JSON.stringify(drawn[1])}; load average ${require('os').loadavg()[0].toFixed(1)})` +
            (problems.length ? `; problems: ${problems.join('; ')}` : ''));
    } finally {
        await browser.close();
    }
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
