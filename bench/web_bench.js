// Figures of the browser build, printed: the page's weight (raw and gzip), the time from
// the start click to the first frame, each effect's frame compute time in Chromium
// against the native program's on this machine, and the audio underruns over the whole
// show (a real-time run of about 3.5 minutes). Exits nonzero when a target is missed.
//   bench/web_bench.sh   (after ./dev web)
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawnSync } = require('node:child_process');
const puppeteer = require('puppeteer-core');
const { serve } = require('../platform/web/serve.js');
const { nativeBin, dataDir, webDir } = require('../tests/web/common.js');

const site = path.join(webDir, 'site');
let failed = false;
function check(name, value, unit, ok, target) {
    console.log(`  ${name.padEnd(34)} ${String(value).padStart(10)} ${unit.padEnd(3)}  target ${target}   ${ok ? 'ok' : 'MISSED'}`);
    if (!ok) failed = true;
}

// "  name  frames  mean  worst" rows of --stats: effect -> mean ms.
function means(stats) {
    const m = {};
    for (const line of stats.split('\n')) {
        const r = /^ {2}(\S+) +(\d+) +([\d.]+) +([\d.]+)$/.exec(line);
        if (r) m[r[1]] = Number(r[3]);
    }
    return m;
}

async function main() {
    console.log('Page weight:');
    let raw = 0, packed = 0;
    for (const f of fs.readdirSync(site).sort()) {
        const bytes = fs.readFileSync(path.join(site, f));
        const gz = zlib.gzipSync(bytes, { level: 9 }).length;
        raw += bytes.length;
        packed += gz;
        console.log(`  ${f.padEnd(20)} ${(bytes.length / 1e6).toFixed(3).padStart(8)} MB raw ${(gz / 1e6).toFixed(3).padStart(8)} MB gzip`);
    }
    console.log(`  ${'all'.padEnd(20)} ${(raw / 1e6).toFixed(3).padStart(8)} MB raw ${(packed / 1e6).toFixed(3).padStart(8)} MB gzip`);
    check('page weight, gzip', (packed / 1e6).toFixed(2), 'MB', packed < 4e6, '< 4 MB');

    const browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium', headless: true, protocolTimeout: 600000,
        args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    });
    const { server, url } = await new Promise((resolve) => serve(site, 0, (s, u) => resolve({ server: s, url: u })));
    try {
        // Start click to first frame: the program and data are fetched while the page waits.
        const starts = [];
        for (let i = 0; i < 3; ++i) {
            const page = await browser.newPage();
            await page.goto(url);
            await page.waitForNetworkIdle({ idleTime: 200 });
            await page.click('#start');
            await page.waitForFunction(() => window.quillon.firstFrameMs !== null, { timeout: 30000 });
            starts.push(await page.evaluate(() => window.quillon.firstFrameMs));
            await page.close();
        }
        starts.sort((a, b) => a - b);
        console.log(`Start click to first frame (3 runs): ${starts.map((s) => s.toFixed(0)).join(', ')} ms`);
        check('start click to first frame, median', starts[1].toFixed(0), 'ms', starts[1] < 500, '< 500 ms');

        console.log('The whole show in Chromium with sound (real time)...');
        const page = await browser.newPage();
        await page.goto(url + '?stats');
        await page.waitForNetworkIdle({ idleTime: 200 });
        await page.click('#start');
        await page.waitForFunction(() => window.quillon.ended, { timeout: 400000, polling: 1000 });
        const q = await page.evaluate(() => ({ errors: window.quillon.errors, underruns: window.quillon.underruns,
                                               status: window.quillon.status }));
        await page.close();
        if (q.status !== 0) throw new Error(`the show ended with status ${q.status}: ${q.errors}`);

        const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quillon-web-bench-'));
        const r = spawnSync(nativeBin, ['--headless', '--nosound', '--stats', '--data', dataDir],
                            { cwd: tmp, encoding: 'utf8', maxBuffer: 64 << 20 });
        fs.rmSync(tmp, { recursive: true, force: true });
        const web = means(q.errors), nat = means(r.stderr);
        console.log('Frame compute time per effect, mean ms (Chromium against native, same machine):');
        for (const name of Object.keys(nat)) {
            if (!(name in web)) continue;
            const ratio = web[name] / nat[name];
            check(`${name} ${web[name].toFixed(3)} / ${nat[name].toFixed(3)} ms`, ratio.toFixed(2), 'x',
                  ratio <= 2, '<= 2x native');
        }
        check('audio underruns over the show', q.underruns, '', q.underruns === 0, '0');
    } finally {
        server.close();
        await browser.close();
    }
    process.exit(failed ? 1 : 0);
}

main().catch((e) => {
    console.error(e);
    process.exit(2);
});
