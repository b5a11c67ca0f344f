// A loopback HTTPS server in front of `git http-backend`, for clone tests.
// Usage: node https_git_server.mjs <cert.pem> <key.pem> <project root>
// Prints {"port": N} once it listens. Paths below /private/ require HTTP
// Basic authentication as alice with the password "s3cret!pw".
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import https from 'node:https';

const [certFile, keyFile, projectRoot] = process.argv.slice(2);
const privateAuth = 'Basic ' + Buffer.from('alice:s3cret!pw').toString('base64');

function runBackend(req, body, res) {
  const url = new URL(req.url, 'https://127.0.0.1');
  const env = {
    PATH: process.env.PATH,
    GIT_PROJECT_ROOT: projectRoot,
    GIT_HTTP_EXPORT_ALL: '1',
    GIT_CONFIG_NOSYSTEM: '1',
    GIT_CONFIG_GLOBAL: '/dev/null',
    REQUEST_METHOD: req.method,
    PATH_INFO: decodeURIComponent(url.pathname),
    QUERY_STRING: url.search.slice(1),
    CONTENT_TYPE: req.headers['content-type'] ?? '',
    CONTENT_LENGTH: String(body.length),
    REMOTE_ADDR: '127.0.0.1',
    GIT_PROTOCOL: req.headers['git-protocol'] ?? '',
  };
  if (req.headers['content-encoding']) env.HTTP_CONTENT_ENCODING = req.headers['content-encoding'];
  const child = spawn('git', ['http-backend'], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  // A backend that answers without reading all of its input closes the pipe
  // early; that is its answer, not a failure of this server.
  child.stdin.on('error', () => {});
  child.stdin.end(body);
  let head = Buffer.alloc(0);
  let headersDone = false;
  child.stdout.on('data', (chunk) => {
    if (headersDone) return res.write(chunk);
    head = Buffer.concat([head, chunk]);
    let end = head.indexOf('\r\n\r\n');
    let sepLength = 4;
    if (end < 0) {
      end = head.indexOf('\n\n');
      sepLength = 2;
    }
    if (end < 0) return;
    headersDone = true;
    let status = 200;
    for (const line of head.subarray(0, end).toString('latin1').split(/\r?\n/)) {
      const colon = line.indexOf(':');
      if (colon < 0) continue;
      const name = line.slice(0, colon).trim();
      const value = line.slice(colon + 1).trim();
      if (name.toLowerCase() === 'status') status = parseInt(value, 10);
      else res.setHeader(name, value);
    }
    res.writeHead(status);
    res.write(head.subarray(end + sepLength));
  });
  child.stdout.on('end', () => res.end());
}

const server = https.createServer({ cert: readFileSync(certFile), key: readFileSync(keyFile) }, (req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    if (req.url.startsWith('/private/') && req.headers.authorization !== privateAuth) {
      res.writeHead(401, { 'WWW-Authenticate': 'Basic realm="test"' });
      return res.end('authentication required\n');
    }
    runBackend(req, Buffer.concat(chunks), res);
  });
});
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(JSON.stringify({ port: server.address().port }) + '\n');
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
