// A static server for the page, on 127.0.0.1 only:  node serve.js DIR [PORT]
// (PORT 0 takes a free one). Prints the address once it listens.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream', '.css': 'text/css; charset=utf-8', '.png': 'image/png',
};

function serve(dir, port, onListening) {
    const root = fs.realpathSync(dir);
    const server = http.createServer((req, res) => {
        let name;
        try {
            name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
        } catch {
            res.writeHead(400).end();
            return;
        }
        if (name.endsWith('/')) name += 'index.html';
        const file = path.join(root, path.normalize(name));
        // Nothing outside the site, and only plain files.
        if (!file.startsWith(root + path.sep) || (req.method !== 'GET' && req.method !== 'HEAD')) {
            res.writeHead(404).end();
            return;
        }
        fs.stat(file, (err, st) => {
            if (err || !st.isFile()) {
                res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
                return;
            }
            res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                                 'Content-Length': st.size, 'Cache-Control': 'no-cache' });
            if (req.method === 'HEAD') res.end();
            else fs.createReadStream(file).pipe(res);
        });
    });
    server.listen(port, '127.0.0.1', () => onListening(server, `http://127.0.0.1:${server.address().port}/`));
    return server;
}

module.exports = { serve };

if (require.main === module) {
    const dir = process.argv[2] || '.';
    const port = process.argv[3] === undefined ? 8080 : Number(process.argv[3]);
    serve(dir, port, (_, url) => console.log(`Serving ${dir} at ${url} (Ctrl+C stops)`));
}
