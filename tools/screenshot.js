// node screenshot.js PAGE.html OUT.png [PATH]: the page as a person first sees it, in headless
// Chromium, with the component at PATH selected when given.
'use strict';
const { launch, open } = require('./browser.js');

(async () => {
    const [file, out, selected] = process.argv.slice(2);
    const browser = await launch();
    try {
        const { page, problems } = await open(browser, file, { width: 1280, height: 760 });
        if (problems.length)
            throw new Error(problems.join('; '));
        if (selected && !(await page.evaluate((p) => window.hostsimView.select(p), selected)))
            throw new Error(`no component ${selected}`);
        await page.screenshot({ path: out });
        console.log(`wrote ${out}`);
    } finally {
        await browser.close();
    }
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
