// The page's server (platform/web/serve.js) against requests that have killed or fooled
// it: each one gets a status and a good request afterwards is still served. Also what
// it serves well: gzip, revalidation with 304, byte ranges.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawn } = require('node:child_process');
const { serve } = require('../../platform/web/serve.js');
const { root } = require('./common.js');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillon-web-serve-'));
const site = path.join(scratch, 'site');
const page = '<!doctype html><title>a page</title>\n'.repeat(50);
const big = Buffer.alloc(16 << 20, 'quillon');   // more than a socket holds in flight
let server, base;

before(async () => {
    fs.mkdirSync(site);
    fs.writeFileSync(path.join(site, 'index.html'), page);
    fs.writeFileSync(path.join(site, 'big.data'), big);
    fs.writeFileSync(path.join(scratch, 'secret.txt'), 'outside the site\n');
    fs.symlinkSync(path.join(scratch, 'secret.txt'), path.join(site, 'secret.txt'));
    fs.symlinkSync('index.html', path.join(site, 'inside.html'));
    fs.mkdirSync(path.join(site, 'sub'));
    ({ server, url: base } = await new Promise((resolve) => serve(site, 0, (s, url) => resolve({ server: s, url }))));
});
after(() => {
    if (server) server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
});

// One request: { status, headers, body } (the body as received, not decoded).
function request(url, { method = 'GET', headers = {} } = {}) {
    return new Promise((resolve, reject) => {
        const req = http.request(url, { method, headers, agent: false }, (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
        });
        req.on('error', reject);
        req.end();
    });
}

// The raw request line, as a browser would never send it (no URL parsing on our side).
function raw(port, line) {
    return new Promise((resolve, reject) => {
        const s = net.connect(port, '127.0.0.1', () => s.write(`${line}\r\nHost: x\r\nConnection: close\r\n\r\n`));
        let got = '';
        s.on('data', (d) => { got += d.toString('latin1'); });
        s.on('end', () => resolve(Number(/^HTTP\/1\.1 (\d+)/.exec(got)?.[1])));
        s.on('error', reject);
    });
}

async function stillServes(url = base) {
    const r = await request(url);
    assert.strictEqual(r.status, 200);
    assert.strictEqual(r.body.toString(), page);
}

test('faults get a status, and the server goes on', { timeout: 60000 }, async () => {
    const port = server.address().port;
    const cases = [
        ['GET /index.html%00.png HTTP/1.1', 400],
        ['GET /%E0%A4%A HTTP/1.1', 400],
        ['GET /../secret.txt HTTP/1.1', 404],
        ['GET /%2e%2e/secret.txt HTTP/1.1', 404],
        ['GET /secret.txt HTTP/1.1', 404],          // a link out of the site
        ['GET /sub HTTP/1.1', 404],                 // a directory
        ['GET /sub/ HTTP/1.1', 404],                // one without a page
        ['GET /missing.js HTTP/1.1', 404],
        ['POST /index.html HTTP/1.1', 405],
        ['DELETE /index.html HTTP/1.1', 405],
        ['GET /big.data HTTP/1.1\r\nRange: bytes=99999999-', 416],
    ];
    for (const [line, status] of cases) {
        assert.strictEqual(await raw(port, line), status, line);
        await stillServes();
    }
    const inside = await request(base + 'inside.html');   // a link that stays inside
    assert.strictEqual(inside.status, 200);
    assert.strictEqual((await request(base + 'index.html', { method: 'POST' })).headers.allow, 'GET, HEAD');
});

test('a file removed between its check and its opening is a 404', { timeout: 60000 }, async () => {
    const file = path.join(site, 'gone.js');
    fs.writeFileSync(file, 'x');
    const open = fs.promises.open;
    fs.promises.open = (p, ...rest) => {
        if (p === file) fs.rmSync(file);
        return open(p, ...rest);
    };
    try {
        assert.strictEqual((await request(base + 'gone.js')).status, 404);
    } finally {
        fs.promises.open = open;
    }
    await stillServes();
});

test('byte ranges, gzip, and revalidation with 304', { timeout: 60000 }, async () => {
    const part = await request(base + 'big.data', { headers: { Range: 'bytes=10-19' } });
    assert.strictEqual(part.status, 206);
    assert.strictEqual(part.headers['content-range'], `bytes 10-19/${big.length}`);
    assert.ok(part.body.equals(big.subarray(10, 20)));
    const tail = await request(base + 'big.data', { headers: { Range: 'bytes=-5' } });
    assert.strictEqual(tail.status, 206);
    assert.ok(tail.body.equals(big.subarray(big.length - 5)));

    const plain = await request(base);
    assert.strictEqual(plain.headers['content-encoding'], undefined);
    const zipped = await request(base, { headers: { 'Accept-Encoding': 'gzip, deflate' } });
    assert.strictEqual(zipped.headers['content-encoding'], 'gzip');
    assert.ok(zipped.body.length < page.length / 4);
    assert.strictEqual(zlib.gunzipSync(zipped.body).toString(), page);
    assert.notStrictEqual(zipped.headers.etag, plain.headers.etag);

    for (const [got, ask] of [[plain, {}], [zipped, { 'Accept-Encoding': 'gzip' }]]) {
        const again = await request(base, { headers: { ...ask, 'If-None-Match': got.headers.etag } });
        assert.strictEqual(again.status, 304);
        assert.strictEqual(again.body.length, 0);
    }
    const since = await request(base, { headers: { 'If-Modified-Since': plain.headers['last-modified'] } });
    assert.strictEqual(since.status, 304);
    // A new version of the file is a new tag: served whole again.
    fs.writeFileSync(path.join(site, 'index.html'), page + 'more\n');
    fs.utimesSync(path.join(site, 'index.html'), new Date(), new Date(Date.now() + 10000));
    const changed = await request(base, { headers: { 'If-None-Match': plain.headers.etag } });
    assert.strictEqual(changed.status, 200);
    fs.writeFileSync(path.join(site, 'index.html'), page);
});

// A second server on a port already taken says so and ends with status 1.
test('a port in use is said, not a stack', { timeout: 60000 }, async () => {
    const port = server.address().port;
    const child = spawn('node', [path.join(root, 'platform/web/serve.js'), site, String(port)],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => { err += d.toString(); });
    const code = await new Promise((resolve) => child.on('exit', resolve));
    assert.strictEqual(code, 1);
    assert.strictEqual(err, `Cannot serve on 127.0.0.1:${port}: the port is in use; another one: ` +
                            'node platform/web/serve.js DIR PORT\n');
    await stillServes(base);
});

// Downloads cut off after their first bytes, more of them than the server may hold
// files open: each must close its file, or the server runs out and stops answering.
test('aborted downloads close their files', { timeout: 60000 }, async () => {
    const child = spawn('sh', ['-c', 'ulimit -n 48 && exec node "$0" "$1" 0',
                               path.join(root, 'platform/web/serve.js'), site], { stdio: ['ignore', 'pipe', 'inherit'] });
    try {
        const url = await new Promise((resolve, reject) => {
            child.stdout.on('data', (d) => { const m = /(http:\S+\/)/.exec(d.toString()); if (m) resolve(m[1]); });
            child.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
        });
        for (let i = 0; i < 120; ++i) {
            await new Promise((resolve, reject) => {
                const req = http.get(url + 'big.data', { agent: false }, (res) => {
                    res.once('data', () => { req.destroy(); resolve(); });
                });
                req.on('error', reject);
            });
        }
        await stillServes(url);
        assert.strictEqual(child.exitCode, null);
    } finally {
        child.kill();
    }
});
