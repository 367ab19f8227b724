// A static server for the page, on 127.0.0.1 only:  node serve.js DIR [PORT]
// (PORT 0 takes a free one). Prints the address once it listens.
// It serves the regular files whose real path lies inside DIR, GET and HEAD only, with
// an ETag and Last-Modified to revalidate against (304), gzip where the browser takes it
// (compressed once per version of a file, in memory) and single byte ranges (206).
// Every fault is answered with a status; none ends the server.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { pipeline } = require('node:stream');

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream', '.css': 'text/css; charset=utf-8', '.png': 'image/png',
    '.json': 'application/json', '.txt': 'text/plain; charset=utf-8',
};
const compressible = new Set(['.html', '.js', '.wasm', '.data', '.css', '.json', '.txt']);

// Byte range of a single-range header for a file of size bytes: { start, end } (end
// inclusive), 'unsatisfiable', or null to send the whole file (none, several, or bad).
function byteRange(header, size) {
    const m = /^bytes=(\d*)-(\d*)$/.exec(header || '');
    if (!m || (m[1] === '' && m[2] === '')) return null;
    let start, end;
    if (m[1] === '') {
        const suffix = Number(m[2]);
        if (suffix === 0) return 'unsatisfiable';
        start = Math.max(0, size - suffix);
        end = size - 1;
    } else {
        start = Number(m[1]);
        end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
        if (m[2] !== '' && Number(m[2]) < start) return null;
    }
    return start < size ? { start, end } : 'unsatisfiable';
}

function serve(dir, port, onListening) {
    const root = fs.realpathSync(dir);
    const gzipped = new Map();   // real path -> { tag, bytes } of its last version asked for

    function fail(res, status, headers) {
        if (res.headersSent) {
            res.destroy();
            return;
        }
        res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
        res.end(`${status} ${http.STATUS_CODES[status]}\n`);
    }

    function gzipOf(real, tag, fh) {
        const kept = gzipped.get(real);
        if (kept && kept.tag === tag) return Promise.resolve(kept.bytes);
        return fh.readFile().then((raw) => new Promise((resolve, reject) => {
            zlib.gzip(raw, (err, bytes) => {
                if (err) return reject(err);
                gzipped.set(real, { tag, bytes });
                resolve(bytes);
            });
        }));
    }

    async function answer(req, res) {
        if (req.method !== 'GET' && req.method !== 'HEAD') return fail(res, 405, { Allow: 'GET, HEAD' });
        let name;
        try {
            name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
        } catch {
            return fail(res, 400);
        }
        if (name.includes('\0')) return fail(res, 400);
        if (name.endsWith('/')) name += 'index.html';
        // Links are followed, but only to what stays inside the site.
        let real;
        try {
            real = await fs.promises.realpath(path.join(root, path.normalize(name)));
        } catch {
            return fail(res, 404);
        }
        if (!real.startsWith(root + path.sep)) return fail(res, 404);
        // The file is opened once and everything after is read from what was opened, so
        // a rebuild that replaces or removes it meanwhile gives a 404 or the old file.
        let fh;
        try {
            fh = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
        } catch {
            return fail(res, 404);
        }
        let handed = false;   // the stream owns the handle from then on
        try {
            const st = await fh.stat();
            if (!st.isFile()) return fail(res, 404);
            const ext = path.extname(real);
            const tag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}-${st.ino.toString(16)}"`;
            const modified = new Date(Math.floor(st.mtimeMs / 1000) * 1000);
            const headers = {
                'Content-Type': types[ext] || 'application/octet-stream', 'Cache-Control': 'no-cache',
                'Last-Modified': modified.toUTCString(), 'Accept-Ranges': 'bytes',
            };
            const zip = compressible.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '') &&
                        !req.headers.range;
            if (compressible.has(ext)) headers.Vary = 'Accept-Encoding';
            headers.ETag = zip ? tag.replace(/"$/, '-gz"') : tag;
            const match = req.headers['if-none-match'];
            const since = Date.parse(req.headers['if-modified-since'] || '');
            if (match ? match.split(/\s*,\s*/).some((t) => t === '*' || t.replace(/^W\//, '') === headers.ETag)
                      : since >= modified.getTime()) {
                res.writeHead(304, headers);
                return res.end();
            }
            if (zip) {
                const bytes = await gzipOf(real, tag, fh);
                res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': bytes.length });
                return res.end(req.method === 'HEAD' ? undefined : bytes);
            }
            let range = byteRange(req.headers.range, st.size);
            if (range && req.headers['if-range'] && req.headers['if-range'] !== tag) range = null;
            if (range === 'unsatisfiable') return fail(res, 416, { 'Content-Range': `bytes */${st.size}` });
            const start = range ? range.start : 0, end = range ? range.end : st.size - 1;
            if (range) headers['Content-Range'] = `bytes ${start}-${end}/${st.size}`;
            res.writeHead(range ? 206 : 200, { ...headers, 'Content-Length': end - start + 1 });
            if (req.method === 'HEAD' || end < start) return res.end();
            handed = true;
            // An aborted download or a read error destroys both ends, and the file closes.
            pipeline(fh.createReadStream({ start, end }), res, () => {});
        } finally {
            if (!handed) fh.close().catch(() => {});
        }
    }

    const server = http.createServer((req, res) => {
        answer(req, res).catch(() => fail(res, 500));
    });
    server.listen(port, '127.0.0.1', () => onListening(server, `http://127.0.0.1:${server.address().port}/`));
    return server;
}

module.exports = { serve };

if (require.main === module) {
    const dir = process.argv[2] || '.';
    const port = process.argv[3] === undefined ? 8080 : Number(process.argv[3]);
    const server = serve(dir, port, (_, url) => console.log(`Serving ${dir} at ${url} (Ctrl+C stops)`));
    // A port already taken (another server, an earlier one still running) is said, not a stack.
    server.on('error', (e) => {
        const why = e.code === 'EADDRINUSE' ? 'the port is in use; another one: node platform/web/serve.js DIR PORT'
                                            : e.message;
        console.error(`Cannot serve on 127.0.0.1:${port}: ${why}`);
        process.exit(1);
    });
}
