// The system's Chromium, headless and offline, driven by puppeteer-core: WebGL in software
// (SwiftShader), no sandbox when run as root, every request but file: pages refused.
'use strict';
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

async function launch() {
    const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        '--ignore-gpu-blocklist', '--disable-dev-shm-usage', '--no-first-run', '--hide-scrollbars'];
    if (process.getuid && process.getuid() === 0)
        args.push('--no-sandbox');
    return puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, protocolTimeout: 120000 });
}

// Opens file path in a new page of the given size, drawn within `timeout` ms; `problems`
// collects console errors, page errors and any request that would leave the machine.
async function open(browser, file, { width = 1280, height = 800, timeout = 120000 } = {}) {
    const page = await browser.newPage();
    const problems = [];
    page.on('console', (m) => m.type() === 'error' && problems.push(`console: ${m.text()}`));
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    await page.setRequestInterception(true);
    page.on('request', (r) => {
        if (r.url().startsWith('file:') || r.url().startsWith('data:'))
            return r.continue();
        problems.push(`request: ${r.url()}`);
        return r.abort();
    });
    await page.setViewport({ width, height });
    const started = Date.now();
    await page.goto('file://' + require('path').resolve(file), { waitUntil: 'load', timeout });
    await page.waitForFunction('window.hostsimView && (window.hostsimView.ready || window.hostsimView.errors.length)',
        { timeout: Math.max(1, timeout - (Date.now() - started)), polling: 50 });
    // One more frame, so that what was drawn is on the screen.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    return { page, problems, seconds: (Date.now() - started) / 1000 };
}

module.exports = { launch, open };
