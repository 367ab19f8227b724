// Figures of the browser build, printed: the page's weight (raw and gzip), the time from
// the start click to the first frame, the CPU the page takes playing the show with sound
// beside the native window playing it at the same time and its audio underruns with
// Chromium on one core (a real-time run of about 3.5 minutes), and each effect's frame
// compute time in Chromium against the native program's on this machine. Exits nonzero
// when a target is missed.
//
// Frame compute time is compared like with like: both programs run the whole show on
// the virtual clock (native --headless --nosound, the page with ?headless), so both
// compute exactly the same frames, back to back, with nothing paced or idle between
// them; the page still yields to the browser after every frame, as when it plays. An
// effect's figure is the mean of its frames from --stats (the time from the end of one
// presentation to the start of the next: the effect's own work, without conversion to
// the screen), the median over a few alternating runs of each program.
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

// "  name  frames  mean  worst  dropped" rows of --stats: effect -> { frames, mean ms }.
function means(stats) {
    const m = {};
    for (const line of stats.split('\n')) {
        const r = /^ {2}(\S+) +(\d+) +([\d.]+) +([\d.]+) +\d+$/.exec(line);
        if (r) m[r[1]] = { frames: Number(r[2]), ms: Number(r[3]) };
    }
    return m;
}

function median(values) {
    const v = [...values].sort((a, b) => a - b);
    return v[Math.floor(v.length / 2)];
}

// The whole show on the page's virtual clock: its --stats report.
async function headlessPage(browser, url) {
    const page = await browser.newPage();
    await page.goto(url + '?headless&stats');
    await page.waitForNetworkIdle({ idleTime: 200 });
    await page.click('#start');
    await page.waitForFunction(() => window.quillon.ended, { timeout: 300000, polling: 500 });
    const q = await page.evaluate(() => ({ errors: window.quillon.errors, status: window.quillon.status }));
    await page.close();
    if (q.status !== 0) throw new Error(`the headless show ended with status ${q.status}: ${q.errors}`);
    return q.errors;
}

function headlessNative() {
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quillon-web-bench-'));
    const r = spawnSync(nativeBin, ['--headless', '--nosound', '--stats', '--data', dataDir],
                        { cwd: tmp, encoding: 'utf8', maxBuffer: 64 << 20 });
    fs.rmSync(tmp, { recursive: true, force: true });
    if (r.status !== 0) throw new Error(`the native show ended with status ${r.status}: ${r.stderr}`);
    return r.stderr;
}


// CPU seconds of a process and all its descendants, as /proc has them now.
function treeCpu(pid) {
    const parent = new Map(), cpu = new Map();
    for (const d of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(d)) continue;
        try {
            const st = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
            const f = st.slice(st.lastIndexOf(')') + 2).split(' ');
            parent.set(Number(d), Number(f[1]));
            cpu.set(Number(d), (Number(f[11]) + Number(f[12])) / hz);
        } catch { /* gone meanwhile */ }
    }
    let total = 0;
    for (const [p, c] of cpu) {
        for (let a = p; a; a = parent.get(a)) if (a === pid) { total += c; break; }
    }
    return total;
}
const hz = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout) || 100;

// The whole show with sound in Chromium pinned to one core and, at the same time, the
// native program in a window under Xvfb (1280x800, SDL's dummy sound output) pinned to
// another: the CPU each takes over the same stretch of the show, and the page's
// underruns. The page's figure is its whole browser (renderer, GPU, audio, browser).
async function sideBySide(url) {
    const cores = (spawnSync('taskset', ['-pc', String(process.pid)], { encoding: 'utf8' }).stdout.split(':')[1] || '')
        .trim().split(',').flatMap((r) => { const [a, b] = r.split('-').map(Number); return b >= a ? Array.from({ length: b - a + 1 }, (_, i) => a + i) : [a]; });
    const pageCore = cores[cores.length - 1], nativeCore = cores[cores.length - 2] ?? pageCore;
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'quillon-web-bench-'));
    const wrapper = path.join(tmp, 'chromium');
    fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${pageCore} /usr/bin/chromium "$@"\n`, { mode: 0o755 });
    const { spawn } = require('node:child_process');
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const display = await new Promise((resolve) => xvfb.stdio[3].once('data', (d) => resolve(`:${String(d).trim()}`)));
    const browser = await puppeteer.launch({
        executablePath: wrapper, headless: true, protocolTimeout: 600000,
        args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--window-size=1280,800'],
    });
    let native = null;
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 1280, height: 800 });
        await page.goto(url);
        await page.waitForNetworkIdle({ idleTime: 200 });
        native = spawn('taskset', ['-c', String(nativeCore), nativeBin, '--window', '--data', dataDir],
                       { cwd: tmp, stdio: 'ignore', env: { ...process.env, DISPLAY: display, SDL_VIDEODRIVER: 'x11',
                                                            SDL_AUDIODRIVER: 'dummy' } });
        await page.click('#start');
        const stretch = 150;   // seconds, from 10 s in
        console.log(`The whole show with sound, the page (headless Chromium, core ${pageCore}) beside the native ` +
                    `window (Xvfb 1280x800, core ${nativeCore}); CPU over ${stretch} s from 10 s in (load average ` +
                    `${os.loadavg().map((l) => l.toFixed(2)).join(', ')})...`);
        await new Promise((resolve) => setTimeout(resolve, 10000));
        const chromiumPid = browser.process().pid;
        const t0 = performance.now(), c0 = [treeCpu(chromiumPid), treeCpu(native.pid), treeCpu(xvfb.pid)];
        await new Promise((resolve) => setTimeout(resolve, stretch * 1000));
        const t1 = performance.now(), c1 = [treeCpu(chromiumPid), treeCpu(native.pid), treeCpu(xvfb.pid)];
        const pct = (i) => (100 * (c1[i] - c0[i]) / ((t1 - t0) / 1000));
        const [web, nat, x] = [pct(0), pct(1), pct(2)];
        console.log(`  the page ${web.toFixed(1)} %, the native window ${nat.toFixed(1)} % (its X server ` +
                    `${x.toFixed(1)} % more) of one core; load average after ${os.loadavg().map((l) => l.toFixed(2)).join(', ')}`);
        check('page CPU / native window CPU', (web / nat).toFixed(1), 'x', web <= 5 * nat, '<= 5x');
        await page.waitForFunction(() => window.quillon.ended, { timeout: 400000, polling: 1000 });
        const q = await page.evaluate(() => ({ errors: window.quillon.errors, underruns: window.quillon.underruns,
                                               status: window.quillon.status }));
        if (q.status !== 0) throw new Error(`the show ended with status ${q.status}: ${q.errors}`);
        check('audio underruns, Chromium on one core', q.underruns, '', q.underruns === 0, '0');
    } finally {
        if (native) native.kill();
        await browser.close();
        xvfb.kill();
        fs.rmSync(tmp, { recursive: true, force: true });
    }
}

const rounds = 3;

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

        await sideBySide(url);

        console.log('Frame compute time per effect: each effect\'s own work per frame (from the end of one ' +
                    'presentation to the start of the next), the mean over its frames; both programs run the ' +
                    'whole show on the virtual clock (native --headless --nosound, the page ?headless), so the ' +
                    `same frames back to back; ${rounds} alternating runs each, the median of their means ` +
                    `(load average ${os.loadavg().map((l) => l.toFixed(2)).join(', ')})...`);
        const web = [], nat = [];
        for (let i = 0; i < rounds; ++i) {
            nat.push(means(headlessNative()));
            web.push(means(await headlessPage(browser, url)));
        }
        console.log('  effect       frames   Chromium ms   native ms   (runs: Chromium / native)');
        for (const name of Object.keys(nat[0])) {
            const w = web.map((m) => m[name]), n = nat.map((m) => m[name]);
            if (w.some((x) => !x) || n.some((x) => !x)) continue;
            // The same frames on both sides, or the comparison means nothing.
            const frames = new Set([...w, ...n].map((x) => x.frames));
            const wm = median(w.map((x) => x.ms)), nm = median(n.map((x) => x.ms));
            console.log(`  ${name.padEnd(10)} ${String(n[0].frames).padStart(8)} ${wm.toFixed(3).padStart(13)} ` +
                        `${nm.toFixed(3).padStart(11)}   (${w.map((x) => x.ms.toFixed(3)).join(' ')} / ` +
                        `${n.map((x) => x.ms.toFixed(3)).join(' ')})`);
            if (frames.size !== 1) {
                check(`${name}: frames differ (${[...frames].join(', ')})`, 'n/a', '', false, 'the same frames');
                continue;
            }
            check(`${name} compute, Chromium / native`, (wm / nm).toFixed(2), 'x', wm / nm <= 2, '<= 2x native');
        }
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
